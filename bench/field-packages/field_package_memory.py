#!/usr/bin/python3
"""What every road's reading of a field package takes, beside the manifest's memory count, by hand (not in CI).

  field_package_memory.py MEMORY OUTDIR [SHAPE ...] [--instructions]   (--instructions: sizes a tenth as large)

MEMORY: the field_package_memory executable (build/bench/field_package_memory). For each manifest shape, packages of
two sizes (the second twice the first) are made here with Python's json and zipfile (deflated, as tablets write
them) into OUTDIR, and each road (the tablet import, Open package, the bridge's manifest read, the draft read back)
is run on each in a process of its own. Printed per package: the manifest's size, the count
(VorraFieldReader::manifestMemory), each road's peak resident memory above what its process held before and its
processor time; then the factor count / the largest road's peak, and per road the ratio of its processor time
(with --instructions: of its instructions under callgrind) at the two sizes: about 2 for a reading linear in the
manifest, about 4 for a quadratic one.
"""
import json, os, subprocess, sys, zipfile, random

memory_binary, out = sys.argv[1], sys.argv[2]
instructions = "--instructions" in sys.argv
# Under callgrind every reading is some fifty times slower: a tenth of each size.
scale = 10 if instructions else 1
wanted = [a for a in sys.argv[3:] if not a.startswith("--")]
os.makedirs(out, exist_ok=True)
ROADS = ["tablet", "studio", "bridge", "draft"]


def items(k):
    return [{"id": "Q%d" % i, "itemText": "Item %d" % i, "inputType": "likert", "choices": [], "linkedPrompt": "",
             "defaultDisposition": "Explains"} for i in range(k)]


def details(c):
    return {"participantID": "P%05d" % c, "groupRole": "", "siteLocation": "", "sessionDate": ""}


def sparse(n, rnd, answered=0.05, it=None, site=""):
    """A tablet's study: every response of 60 items written, one in twenty answered (pretty-printed)."""
    it = it or items(60)
    return {"format": "vantrel.vorrafield", "version": 2, "quantInstrument": it, "cases": [
        {"metadata": dict(details(c), participantID=site + "P%05d" % c) if site else details(c), "quantResponses": [
            {"id": i["id"], "itemText": i["itemText"], "inputType": "likert", "choices": [], "linkedPrompt": "",
             "linkedResponse": "", "disposition": "Explains",
             "likertValue": rnd.randint(1, 5) if rnd.random() < answered else None, "numericValue": None,
             "choiceValue": None} for i in it]} for c in range(n)]}


# The study reported: item texts of a real instrument, so that 20,000 cases write 309.0 MB of manifest.
STEMS = ["The staff at this clinic listened to what I'd said.", "I trust the people who run this service.",
         "I would come back here for my next visit."]


def reported(n, rnd):
    it = [dict(item, itemText="%s (item %d)" % (STEMS[i % 3], i + 1)) for i, item in enumerate(items(60))]
    return sparse(n, rnd, 0.1, it, "Site A-")


def dense(n, rnd):
    """Every case answers all 40 items."""
    it = items(40)
    return {"quantInstrument": it, "cases": [
        {"metadata": details(c), "quantResponses": [{"id": i["id"], "likertValue": rnd.randint(1, 5)} for i in it]}
        for c in range(n)]}


SHAPES = {
    # name: (manifest of size n, the two sizes, the indent it is written with, or None[, its deflate level: 9 else
    # [, the package's size at n, a photo of random bytes filling it to that]])
    "sparse": (sparse, (1000, 2000), 2),
    # The study of 20,000 cases reported: one in ten answered, and the same study with every response answered
    # (on one line, deflated at zlib's default level: indented, its text would pass the limit of its package).
    "sparse-study": (lambda n, r: sparse(n, r, 0.1), (10000, 20000), None, 6),
    "answered-study": (lambda n, r: sparse(n, r, 1.0), (10000, 20000), None, 6),
    # The package reported: 309.0 MB of manifest at 20,000 cases in a package of 3.958 MB (its manifest "more than
    # the 300.1 MB a package of its size may hold"), the manifest deflated at zlib's default level beside a photo.
    "reported-study": (reported, (10000, 20000), None, 6, lambda n: 3_958_000 * n // 20000),
    "dense": (dense, (1500, 3000), None),
    "empty": (lambda n, r: {"cases": [{}] * n}, (20000, 40000), None),
    "empty-instrument": (lambda n, r: {"quantInstrument": items(100), "cases": [{}] * n}, (2000, 4000), None),
    "empty-lists": (lambda n, r: {"quantInstrument": items(100), "cases": [{"quantResponses": []}] * n}, (2000, 4000), None),
    "notes": (lambda n, r: {"cases": [{"metadata": details(0), "fieldNotes": [{}] * n}]}, (50000, 100000), None),
    "notes-written": (lambda n, r: {"cases": [{"metadata": details(0), "fieldNotes": [
        {"id": "N%d" % k, "title": "Visit", "body": "Nets mended."} for k in range(n)]}]}, (20000, 40000), None),
    "log": (lambda n, r: {"cases": [{"metadata": details(0)}], "log": [
        {"at": 1700000000 + k, "event": "tap", "screen": "collect"} for k in range(n)]}, (20000, 40000), None),
    "one-id": (lambda n, r: {"quantInstrument": items(1), "cases": [{"quantResponses": [{"id": "Q0", "likertValue": 3}] * n}]},
               (50000, 100000), None),
    "square": (lambda n, r: {"quantInstrument": items(n // 10), "cases": [{}] * n}, (2000, 4000), None),
    "reversed": (lambda n, r: {"quantInstrument": items(n), "cases": [{"quantResponses": [
        {"id": "Q%d" % i, "likertValue": 3} for i in reversed(range(n))]}]}, (5000, 10000), None),
    "many-items": (lambda n, r: {"quantInstrument": items(n), "cases": [{"quantResponses": [
        {"id": "Q%d" % i, "likertValue": 3} for i in range(n)]}]}, (5000, 10000), None),
}


def package(shape, n):
    path = os.path.join(out, "%s-%d.vorrafield" % (shape, n))
    if not os.path.exists(path):
        make, _, indent, *rest = SHAPES[shape]
        level, fill = rest[0] if rest else 9, rest[1] if len(rest) > 1 else None
        text = json.dumps(make(n, random.Random(5)), indent=indent)
        with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=level) as z:
            z.writestr("manifest.json", text)
        if fill:
            # The photo's own header and directory record take the name twice and 76 bytes.
            room = fill(n) - os.path.getsize(path) - 2 * len("artifacts/site-photo.jpg") - 76
            with zipfile.ZipFile(path, "a", zipfile.ZIP_STORED) as z:
                z.writestr("artifacts/site-photo.jpg", random.Random(7).randbytes(max(room, 0)))
    return path


def run(road, path):
    command = [memory_binary, road, path]
    if instructions:
        command = ["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"] + command
    done = subprocess.run(command, capture_output=True, text=True)
    if not done.stdout.strip():
        return {"road": road, "peakKB": 0, "seconds": 0, "refused": done.stderr.strip()[-200:]}
    line = json.loads(done.stdout.strip().splitlines()[-1])
    if instructions:
        collected = [l for l in done.stderr.splitlines() if "Collected" in l]
        line["instructions"] = int(collected[-1].split()[-1]) if collected else None
    return line


MB = 1e6
for shape in wanted or SHAPES:
    sizes = tuple(n // scale for n in SHAPES[shape][1])
    readings = {}
    for n in sizes:
        path = package(shape, n)
        got = {road: run(road, path) for road in ROADS}
        readings[n] = got
        first = got["tablet"]
        peak = max(r["peakKB"] * 1024 for r in got.values())
        print("%-16s n=%-7d package %8.1f KB manifest %7.1f MB count %7.1f MB budget %7.1f MB | %s | count/peak %.2f" % (
            shape, n, first["package"] / 1e3, first["manifest"] / MB, first["count"] / MB, first["budget"] / MB,
            "  ".join("%s %6.1f MB %5.2f s%s" % (road, r["peakKB"] * 1024 / MB, r["seconds"], " REFUSED" if "refused" in r else "")
                      for road, r in got.items()), first["count"] / peak if peak else float("inf")))
    a, b = sizes
    key = "instructions" if instructions else "seconds"
    ratios = ["%s %.2f" % (road, readings[b][road][key] / readings[a][road][key]) for road in ROADS if readings[a][road][key]]
    print("%-16s %s ratio at twice the size: %s" % (shape, key, "  ".join(ratios)))
    sys.stdout.flush()
