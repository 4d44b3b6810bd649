#!/usr/bin/env python3
"""Times Python's json.dump(sort_keys=True, indent=2) of the integration file
written by integration_steps_bench (VANTREL_BENCH_INTEGRATION_OUT) into a
file, best of seven in wall and CPU time: once plain, once written as the
application writes it (temporary file, sync, rename, sync of the folder)."""
import json, os, sys, tempfile, time

with open(sys.argv[1], encoding="utf-8") as f:
    content = json.load(f)

def best(write):
    walls, cpus = [], []
    for _ in range(7):
        wall, cpu = time.perf_counter(), time.process_time()
        write()
        walls.append(time.perf_counter() - wall)
        cpus.append(time.process_time() - cpu)
    return f"{min(walls) * 1000:.1f} ms (CPU {min(cpus) * 1000:.1f} ms)"

with tempfile.TemporaryDirectory() as folder:
    target = os.path.join(folder, "workspace.json")

    def plain():
        with open(target, "w", encoding="utf-8") as out:
            json.dump(content, out, sort_keys=True, indent=2)

    def atomic():
        temporary = target + ".tmp"
        with open(temporary, "w", encoding="utf-8") as out:
            json.dump(content, out, sort_keys=True, indent=2)
            out.flush()
            os.fsync(out.fileno())
        os.replace(temporary, target)
        directory = os.open(folder, os.O_RDONLY | os.O_DIRECTORY)
        os.fsync(directory)
        os.close(directory)

    print(f"python {sys.version.split()[0]} json.dump(sort_keys=True, indent=2) of {os.path.getsize(sys.argv[1])} bytes: "
          f"plain {best(plain)}; synced and renamed {best(atomic)}")
