#!/usr/bin/python3
"""The differential run of every road that reads a field package, by hand (not in CI).

  field_package_differential.py ROADS CHECKS OUTDIR [COUNT [SEED]]

ROADS: the field_package_roads executable (build/bench/field_package_roads); CHECKS: the folder of the random
package generator and Python's reading (make_packages.py, python_reading.py). Makes COUNT packages (12,000) with
SEED (91) into OUTDIR, runs every road on each, and counts the packages where any two disagree:

  * refusal: Python refuses <=> the tablet import, Open package and the bridge refuse, with one sentence;
  * table: the tablet import's headers and cells are Python's (ids compared as written: IDS=written);
  * roads: the tablet import, Open -> Continue to analysis, Open -> Save package -> the tablet import, and
    Open -> Save package -> Open -> Continue give the same rows;
  * saved: Python reads the saved package as it read the package (headers, rows, what it left out), and its
    manifest is the manifest read, "format", "version" and "exportedAt" apart;
  * again: Save package -> Open -> Save package writes the first save byte for byte.

Where the project reads on purpose otherwise than python_reading.py, the comparison says so: a list or object in a
cell is compared as JSON with its keys in order (the project writes them sorted, Python in the order read) and its
numbers as written (Python's reading quotes them); the keys of one object in their sorted order (see
_sorted_loads); NaN and Infinity, which Python's json takes and JSON has not, are
refused ("pythonOnly").
"""
import json, os, subprocess, sys

roads_binary, checks, out = sys.argv[1], sys.argv[2], sys.argv[3]
count = int(sys.argv[4]) if len(sys.argv) > 4 else 12000
seed = int(sys.argv[5]) if len(sys.argv) > 5 else 91
sys.path.insert(0, checks)
import python_reading  # noqa: E402

# On purpose: the keys of one object are read in their sorted order (code points, as UTF-8 bytes sort), not in the
# order written. Save package writes every object with its keys sorted, as json.dumps(sort_keys=True) does, so the
# order written does not survive a save; reading it would give a package other columns once saved. A repeated key
# still takes its last value. Columns still come in the order first met across the cases.
def _sorted_loads(data):
    return json.loads(data, parse_float=python_reading.Lit, parse_int=python_reading.Lit,
                      parse_constant=python_reading._const, object_pairs_hook=lambda pairs: dict(sorted(dict(pairs).items())))


python_reading.loads = _sorted_loads

listing = os.path.join(out, "list.txt")
if not os.path.exists(listing) or len(open(listing).read().split()) != count:
    subprocess.run(["/usr/bin/python3", os.path.join(checks, "make_packages.py"), out, str(count), str(seed)], check=True)


def canonical(cell):
    """A cell holding a list or object as JSON with sorted keys and numbers as their text; any other as it is."""
    if cell[:1] in ("[", "{"):
        try:
            value = json.loads(cell, parse_float=str, parse_int=str, parse_constant=str)
            return json.dumps(value, sort_keys=True, ensure_ascii=False, separators=(",", ":"))
        except ValueError:
            pass
    return cell


def rows(table):
    return [[canonical(c) for c in row] for row in table]


def content(manifest_text):
    value = python_reading.loads(manifest_text)
    if isinstance(value, dict):
        for key in ("format", "version", "exportedAt"):
            value.pop(key, None)
    return value


counts = {k: 0 for k in ("packages", "refusal", "sentence", "table", "roads", "saved", "savedContent", "again",
                         "pythonOnly")}
examples = {}
process = subprocess.Popen([roads_binary, listing], stdout=subprocess.PIPE, text=True)
for line in process.stdout:
    got = json.loads(line)
    path = got["path"]
    counts["packages"] += 1
    python = python_reading.read_package(path, "written")
    faults = []
    if "pythonOnly" in python:
        counts["pythonOnly"] += 1
        python = {"refused": python["pythonOnly"]}
    refusals = {road: got[road].get("refused") for road in ("table", "tablet", "continue", "bridge")}
    if "refused" in python:
        if any(r is None for r in refusals.values()):
            faults.append("refusal")
        elif len(set(refusals.values())) != 1:
            faults.append("sentence")
    elif any(r is not None for r in refusals.values()):
        faults.append("refusal")
    else:
        table = got["table"]
        if table["headers"] != python["headers"] or rows(table["rows"]) != rows(python["rows"]):
            faults.append("table")
        datasets = [got[road] for road in ("tablet", "continue", "savedTablet", "savedContinue")]
        shapes = [rows(d["rows"]) if "rows" in d else d for d in datasets]
        empty_python = not python["rows"]
        if any(s != shapes[0] for s in shapes) or (not empty_python and shapes[0] != rows(python["rows"])):
            faults.append("roads")
        saved = python_reading.read_bytes(got["savedManifest"].encode(), "written")
        for r in (saved, python):
            r.pop("noCases", None)
        if rows(saved.get("rows", [])) != rows(python["rows"]) or saved.get("headers") != python["headers"] or \
                saved.get("leftOut") != python["leftOut"]:
            faults.append("saved")
        with open(path, "rb") as package_file:
            import zipfile
            original = zipfile.ZipFile(package_file).read("manifest.json")
        if content(got["savedManifest"].encode()) != content(original):
            faults.append("savedContent")
        if not got.get("savedAgainIdentical"):
            faults.append("again")
    for fault in faults:
        counts[fault] += 1
        examples.setdefault(fault, []).append(os.path.basename(path))
process.wait()
disagreeing = sum(counts[k] for k in ("refusal", "sentence", "table", "roads", "saved", "again"))
print(json.dumps({"seed": seed, "count": count, **counts, "disagreements": disagreeing}, indent=1))
for fault, names in examples.items():
    print(fault, " ".join(names[:12]))
sys.exit(1 if disagreeing else 0)
