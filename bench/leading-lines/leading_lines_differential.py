#!/usr/bin/python3
"""The leading-line differential, by hand (not in CI).

  leading_lines_differential.py READER OUTDIR [COUNT [SEED]]
  leading_lines_differential.py --sheets READER SHEETDIR

The second form compares the two files of each sheet make_sheets.js wrote (Numbers and XLSX): they must read
alike (the same headers and rows, or both refused); a sheet of one column, which the XLSX road refuses for want of
a row of two values and the Numbers road reads, is counted apart.

READER: the leading_lines_reader executable (build-bench/bench/leading_lines_reader). Makes COUNT random tables
(2,400) with SEED (109) into OUTDIR with make_tables.py (unless they are there), reads each with the import, and
counts the files it misreads: its header or rows are not the table the writer wrote (make_tables.py's cases.json,
which R and pandas read alike), blank headers taken as "Column <n>" and a header beginning with # compared without
it. Space-separated text (R's write.table defaults) is read as one column of lines by design: there the import
must name it as space-separated, take the header line as the header and every written row as a row, and nothing
above it (lines compared without their quotes). A commented-out reading that begins with a label ("reading-label")
is counted apart: by the types it is a tag such as #metoo, which the import keeps as a row on purpose. Prints the count per writer and per shape of the lines above and inside, and writes every misread file
with what the import read to OUTDIR/misreads.txt.
"""
import collections
import json
import os
import subprocess
import sys

if sys.argv[1] == "--sheets":
    reader, folder = sys.argv[2], sys.argv[3]
    got = {}
    for line in subprocess.run([reader, os.path.join(folder, "sheets.txt")], capture_output=True, text=True,
                               check=True).stdout.splitlines():
        entry = json.loads(line)
        got[entry["file"]] = entry
    sheets = json.load(open(os.path.join(folder, "sheets.json")))
    differ, one_column, disagreements = 0, 0, []
    for k in range(len(sheets)):
        numbers, xlsx = (got[os.path.join(folder, "sheet-%d.%s" % (k, kind))] for kind in ("numbers", "xlsx"))
        same = ("error" in numbers) == ("error" in xlsx) and (
            "error" in numbers or (numbers["header"], numbers["rows"]) == (xlsx["header"], xlsx["rows"]))
        if same:
            continue
        if "error" in xlsx and "header" in numbers and len(numbers["header"]) == 1:
            one_column += 1
            continue
        differ += 1
        disagreements.append("=== sheet-%d %s\n  numbers: %s\n  xlsx:    %s\n" % (
            k, sheets[k][:3], numbers.get("error") or (numbers["header"], numbers["rows"][:2]),
            xlsx.get("error") or (xlsx["header"], xlsx["rows"][:2])))
    with open(os.path.join(folder, "disagreements.txt"), "w") as f:
        f.write("".join(disagreements))
    print("%d sheets, %d read otherwise from Numbers than from XLSX, %d of one column (XLSX refuses them)"
          % (len(sheets), differ, one_column))
    sys.exit(0)

reader, out = sys.argv[1], sys.argv[2]
count = int(sys.argv[3]) if len(sys.argv) > 3 else 2400
seed = int(sys.argv[4]) if len(sys.argv) > 4 else 109
here = os.path.dirname(os.path.abspath(__file__))
listing = os.path.join(out, "list.txt")
if not os.path.exists(listing) or len(open(listing).read().split()) != count:
    subprocess.run(["/usr/bin/python3", os.path.join(here, "make_tables.py"), out, str(count), str(seed)], check=True)
cases = {os.path.join(out, c["file"]): c for c in json.load(open(os.path.join(out, "cases.json"), encoding="utf-8"))}

SPACES = "The file looks space-separated"
read = subprocess.run([reader, listing], capture_output=True, text=True, check=True).stdout.splitlines()


def named_header(header):
    named = ["Column %d" % (i + 1) if not h.strip() else h.strip() for i, h in enumerate(header)]
    if named and named[0].startswith("#"):
        named[0] = named[0].lstrip("#").strip()
    return named


misreads = []
by_writer, by_shape, by_inner = collections.Counter(), collections.Counter(), collections.Counter()
totals = collections.Counter()
for line in read:
    got = json.loads(line)
    case = cases[got["file"]]
    totals[case["writer"]] += 1
    wrong = "error" in got
    if not wrong:
        if case["spaceSeparated"]:
            # The lines as written, their quotes aside (the import reads a line's first quoted field as quoted).
            def lines(header, rows):
                return [c.replace('"', "") for c in header] + [r[0].replace('"', "") for r in rows if r]
            wrong = (not any(n.startswith(SPACES) for n in got["notes"]) or
                     lines(got["header"], got["rows"]) != lines(case["header"], case["rows"]))
        else:
            wrong = named_header(got["header"]) != named_header(case["header"]) or got["rows"] != case["rows"]
    if wrong:
        by_writer[case["writer"]] += 1
        by_shape[case["shape"]] += 1
        by_inner[case["inner"]] += 1
        misreads.append("=== %s (%s, above: %s, inside: %s)\n  written: %s / %s\n  read:    %s\n" % (
            case["file"], case["writer"], case["shape"], case["inner"], case["header"], case["rows"][:3],
            got.get("error") or "%s / %s  notes: %s" % (got["header"], got["rows"][:3], got["notes"])))

with open(os.path.join(out, "misreads.txt"), "w", encoding="utf-8") as f:
    f.write("".join(misreads))
print("%d files, %d misread" % (len(read), len(misreads)))
print("by writer: " + ", ".join("%s %d/%d" % (w, by_writer[w], totals[w]) for w in sorted(totals)))
print("by shape above: " + ", ".join("%s %d" % item for item in sorted(by_shape.items())))
print("by shape inside: " + ", ".join("%s %d" % item for item in sorted(by_inner.items())))
