#!/usr/bin/python3
"""The reference for web_bridge_bench: Python's zipfile (ZIP_STORED) writing
and extracting a 250 MB package of ten 25 MB artifacts, json.dump(indent=2,
sort_keys=True) plus os.replace of the same 20 MB project, and readline() of
one 25 MB line from `cat` on a pipe.
Run: taskset -c 2-7 /usr/bin/python3 bench/web-bridge-python.py"""
import json
import os
import shutil
import statistics
import subprocess
import tempfile
import time
import zipfile

folder = os.path.join(tempfile.gettempdir(), "orra-web-bridge-python")
os.makedirs(folder, exist_ok=True)
manifest = json.dumps({"format": "vantrel.vorrafield", "version": 2, "study": {"title": "Harbour crews"}})
# Ten artifacts of 25 MB less 1 KB: with the manifest within the 250 MB limit.
ARTIFACT = (25 << 20) - 1024
sources = []
for i in range(10):
    path = os.path.join(folder, f"artifact-{i}.bin")
    if not os.path.exists(path) or os.path.getsize(path) != ARTIFACT:
        with open(path, "wb") as f:
            f.write(bytes([97 + i]) * ARTIFACT)
    sources.append((f"artifacts/photo-{i}.jpg", path))
package = os.path.join(folder, "bench.vorrafield")


def write():
    with zipfile.ZipFile(package, "w", zipfile.ZIP_STORED) as archive:
        archive.writestr("manifest.json", manifest)
        for name, path in sources:
            with open(path, "rb") as f:
                archive.writestr(name, f.read())


def extract():
    target = tempfile.mkdtemp(dir=folder)
    with zipfile.ZipFile(package) as archive:
        for info in archive.infolist():
            if info.filename.startswith("artifacts/"):
                with open(os.path.join(target, info.filename[len("artifacts/"):]), "wb") as f:
                    f.write(archive.read(info))
    shutil.rmtree(target)


project = {"title": "Harbour crews", "records": [
    {"id": i, "name": f"Participant {i}", "score": 3.25 * i, "tags": ["trust", "crew", "harbour"],
     "note": "Mentioned the night shift and the weather twice during the interview.", "answered": i % 3 != 0}
    for i in range(72000)]}
project_path = os.path.join(folder, "project.json")


def save():
    temporary = project_path + ".tmp"
    with open(temporary, "w") as f:
        json.dump(project, f, indent=2, sort_keys=True)
    os.replace(temporary, project_path)


line_path = os.path.join(folder, "line.json")
with open(line_path, "wb") as f:
    f.write(b"x" * (25 << 20) + b"\n")


def read_line():
    child = subprocess.Popen(["/bin/cat", line_path], stdout=subprocess.PIPE)
    child.stdout.readline()
    child.wait()


for name, work, runs in [("write 250 MB package", write, 5), ("extract 250 MB package", extract, 5),
                         ("project_save 20 MB", save, 5), ("read 25 MB line", read_line, 10)]:
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        work()
        times.append((time.perf_counter() - start) * 1000)
    print(f"{name}: mean {statistics.mean(times):.0f} ms, median {statistics.median(times):.0f} ms")
print(f"project file: {os.path.getsize(project_path) / 1e6:.1f} MB")
