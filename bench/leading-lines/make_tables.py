#!/usr/bin/python3
"""Random tables with lines above them, each written by its writer, and what the writer wrote.

  make_tables.py OUTDIR [COUNT [SEED]]

Makes COUNT files (2,400) with SEED (109) into OUTDIR, a quarter each written by R (write.csv, write.csv2,
write.table with sep = "," and its row names, write.table's defaults: space-separated), numpy (savetxt, its header
a # line), pandas (to_csv) and Python's csv module (csv.writer), and writes OUTDIR/cases.json: per file, the
writer, the shape of the lines above the table and inside it, and the table as written (its header and rows, the
cells as the writer wrote them, read back with Python's csv module from the header line on; R's row names under a
blank header).

Above the table: nothing; a # comment of one field, or holding the delimiter with one field fewer than the
table, as many or one more (written as a row by csv.writer, or as text by cat() and print); settings (#k=v,k=v);
key:value pairs without "="; a title line (quoted where it holds the delimiter); a title then a # comment; ## lines
with blank lines among them; or the # line that is the header (numpy's savetxt header, BED's #chrom). Inside it:
nothing, a commented-out reading (a data row with # before it; "reading-label" where the row begins with a label
or pandas' index, unquoted, as a tag such as #metoo begins as well), or a # note. The tables: 1 to 5 columns of ids,
whole numbers, fractions, labels, answers with commas, dates, times, and headers of names or of years.

Then reads every file with R and pandas, told what the writer knows (the delimiter, the lines above the header
to skip, # comments or, where the # line is the header, none) and checks that they read the table written:
R's read.csv / read.csv2 / read.table(header = TRUE) (comment.char = "#") and pandas' read_csv(comment="#").
A file either reference reads otherwise is named in OUTDIR/reference-disagreements.txt.
Run with /usr/bin/python3 (numpy, pandas) and Rscript on the path.
"""
import csv
import io
import json
import os
import random
import subprocess
import sys

import numpy as np
import pandas as pd

out = sys.argv[1]
count = int(sys.argv[2]) if len(sys.argv) > 2 else 2400
seed = int(sys.argv[3]) if len(sys.argv) > 3 else 109
os.makedirs(out, exist_ok=True)
rng = random.Random(seed)

WORDS = ["north", "south", "east", "west", "centre", "coast", "valley", "harbour", "upland", "delta"]
NAMES = ["score", "income", "age", "weight", "rate", "count", "visits", "height", "total", "share"]
ANSWERS = ["fine, thanks", "too long", "ok", "not bad, really", "good", "late, wet", "none"]
COMMENT_WORDS = ["Source", "national survey 2021", "unit", "thousands", "census", "wave 2", "cleaned", "final",
                 "Quelle", "Umfrage 2021", "exported", "office"]


def column(kind, n, decimal_comma=False):
    if kind == "id":
        return [str(i + 1) for i in range(n)]
    if kind == "whole":
        return [str(rng.randint(0, 9999)) for _ in range(n)]
    if kind == "fraction":
        # The last whole, so no column is written with fractions only (R writes 4.0 as 4).
        values = ["%d.%02d" % (rng.randint(0, 999), rng.randint(1, 99)) for _ in range(n - 1)] + [str(rng.randint(0, 99))]
        values = [v.rstrip("0").rstrip(".") if "." in v else v for v in values]
        return [v.replace(".", ",") for v in values] if decimal_comma else values
    if kind == "label":
        return [rng.choice(WORDS) + ("" if i < len(WORDS) else str(i)) for i in range(n)]
    if kind == "answer":
        return [rng.choice(ANSWERS) for _ in range(n)]
    if kind == "date":
        start = rng.randint(1, 20)
        return ["2024-03-%02d" % (start + i) for i in range(n)]
    if kind == "time":
        return ["%02d:%02d" % (8 + (i * 15) // 60, (i * 15) % 60) for i in range(n)]
    raise ValueError(kind)


def table(writer):
    """Header and columns (cells as text) for a table this writer can write."""
    width = rng.randint(1, 5)
    n = rng.randint(2, 9)
    decimal_comma = writer == "R-csv2"
    numeric_only = writer == "numpy"
    kinds = []
    for c in range(width):
        if numeric_only:
            kinds.append(rng.choice(["whole", "fraction", "id"] if c == 0 else ["whole", "fraction"]))
        elif c == 0:
            kinds.append(rng.choice(["label", "id", "date", "time", "whole", "fraction", "label"]))
        else:
            kinds.append(rng.choice(["whole", "fraction", "fraction", "label", "answer"]))
    years = width >= 2 and rng.random() < 0.35
    header = []
    start = rng.choice([1990, 2005, 2019, 101])
    for c, kind in enumerate(kinds):
        if years and c > 0 and kind in ("whole", "fraction"):
            header.append(str(start + len(header)))
        else:
            name = {"label": "region", "id": "id", "date": "day", "time": "time", "answer": "answer"}.get(
                kind, rng.choice(NAMES))
            while name in header:
                name = rng.choice(NAMES) + str(c)
            header.append(name)
    if years and kinds[0] in ("whole", "fraction"):
        header[0] = "id" if kinds[0] == "whole" else header[0]
    columns = [column(k, n, decimal_comma) for k in kinds]
    return header, kinds, [list(r) for r in zip(*columns)]


def leading_lines(delimiter, width, writer):
    """The shape of the lines above the table and the lines themselves (as text, each ending in a line feed)."""
    shape = rng.choice(["none", "comment-one", "comment-delimited", "comment-delimited", "settings", "pairs",
                        "title", "title-comment", "meta-blank", "hash-header"])
    if writer == "R-table":
        shape = rng.choice(["none", "comment-one", "title", "title-comment", "meta-blank"])
    if shape == "hash-header" and writer not in ("numpy", "python"):
        shape = "comment-delimited"
    d = delimiter
    if shape == "none" or shape == "hash-header":
        return shape, ""
    if shape == "comment-one":
        return shape, "# %s %s\n" % (rng.choice(COMMENT_WORDS), rng.choice(COMMENT_WORDS))
    if shape == "comment-delimited":
        fields = [rng.choice(COMMENT_WORDS) for _ in range(max(2, width + rng.choice([-1, 0, 1])))]
        first = rng.choice(["# ", "#"]) + fields[0]
        if writer == "python":
            buffer = io.StringIO()
            csv.writer(buffer, delimiter=d, lineterminator="\n").writerow([first] + fields[1:])
            return shape, buffer.getvalue()
        return shape, d.join([first] + fields[1:]) + "\n"
    if shape == "settings":
        pairs = ["%s=%s" % (rng.choice(["source", "year", "unit", "wave"]), rng.choice(["census", "2021", "k"]))
                 for _ in range(rng.randint(2, 3))]
        return shape, "#" + d.join(pairs) + "\n"
    if shape == "pairs":
        pairs = ["%s:%s" % (rng.choice(["source", "unit", "wave"]), rng.choice(["census", "thousands", "2"]))
                 for _ in range(rng.randint(2, 3))]
        return shape, "#" + d.join(pairs) + "\n"
    title = rng.choice(["Survey of reading habits", "Income by region", "GDP per capita, constant prices, USD",
                        "Results", "Einkommen nach Region"])
    if writer != "R-table" and (d in title or '"' in title):
        title = '"' + title.replace('"', '""') + '"'
    if shape == "title":
        return shape, title + "\n"
    if shape == "title-comment":
        return shape, title + "\n# %s: %s\n" % (rng.choice(["weights applied", "note"]), rng.choice(["none", "v2"]))
    lines = "##fileformat=v1\n##source=%s\n\n##unit=%s\n" % (rng.choice(COMMENT_WORDS), rng.choice(["k", "usd"]))
    return shape, lines


def inner(lines_after_header, delimiter):
    """A commented-out reading or a # note inside the table: the line index (among the data lines) and the line."""
    kind = rng.choice(["none", "none", "reading", "note"])
    if kind == "none" or not lines_after_header:
        return "none", None
    at = rng.randint(0, len(lines_after_header) - 1)
    if kind == "reading":
        return kind, (at, "#" + lines_after_header[at])
    return kind, (at, "# note%s checked%s rounded\n" % (delimiter, delimiter))


specs = []
r_jobs = []
for k in range(count):
    writer = (["R-csv", "R-csv2", "R-comma", "R-table"] + ["numpy"] * 4 + ["pandas"] * 4 + ["python"] * 4)[k % 16]
    header, kinds, rows = table(writer)
    delimiter = {"R-csv": ",", "R-csv2": ";", "R-comma": ",", "R-table": " ", "numpy": rng.choice([",", "\t", ";"]),
                 "pandas": rng.choice([",", "\t", ";"]), "python": rng.choice([",", "\t", ";"])}[writer]
    row_names = writer in ("R-comma", "R-table") or (writer in ("R-csv", "R-csv2") and rng.random() < 0.5) or (
        writer == "pandas" and rng.random() < 0.3)
    shape, above = leading_lines(delimiter if delimiter != " " else ",", len(header), writer)
    name = "t%04d-%s-%s.%s" % (k, writer, shape, "txt" if writer == "R-table" else "csv")
    spec = {"file": name, "writer": writer, "shape": shape, "delimiter": delimiter, "header": header, "kinds": kinds,
            "rows": rows, "rowNames": row_names, "above": above}
    specs.append(spec)
    path = os.path.join(out, name)
    if writer.startswith("R-"):
        r_jobs.append(spec)
        continue
    with open(path, "w", newline="", encoding="utf-8") as f:
        f.write(above)
        if writer == "numpy":
            data = np.array([[float(v) for v in row] for row in rows])
            fmt = ["%d" if kinds[c] in ("id", "whole") else "%g" for c in range(len(header))]
            if shape == "hash-header":
                np.savetxt(f, data, fmt=fmt, delimiter=delimiter, header=delimiter.join(header))
            else:
                # numpy's own comments above; the names as a plain first line.
                f.write(delimiter.join(header) + "\n")
                np.savetxt(f, data, fmt=fmt, delimiter=delimiter)
        elif writer == "pandas":
            frame = pd.DataFrame(rows, columns=header)
            frame.index = [rng.choice(WORDS) + str(i) for i in range(len(rows))]
            frame.to_csv(f, sep=delimiter, index=row_names)
        else:
            w = csv.writer(f, delimiter=delimiter, lineterminator="\n")
            w.writerow((["#" + header[0]] + header[1:]) if shape == "hash-header" else header)
            for row in rows:
                w.writerow(row)

# R writes its quarter in one run.
r_script = ["args <- commandArgs(TRUE)", "specs <- jsonlite::fromJSON(args[1], simplifyVector = FALSE)",
            "for (s in specs) {",
            "  cols <- lapply(seq_along(s$header), function(c) sapply(s$rows, function(r) r[[c]]))",
            "  df <- as.data.frame(setNames(cols, unlist(s$header)), check.names = FALSE, stringsAsFactors = FALSE)",
            "  for (c in seq_along(s$kinds)) if (s$kinds[[c]] %in% c('id', 'whole')) df[[c]] <- as.integer(df[[c]])",
            "  for (c in seq_along(s$kinds)) if (s$kinds[[c]] == 'fraction') df[[c]] <- as.numeric(sub(',', '.', df[[c]]))",
            "  if (s$rowNames) rownames(df) <- paste0(sample(c('north','south','east'), 1), seq_len(nrow(df)))",
            "  path <- file.path(args[2], s$file)",
            "  con <- file(path, 'w'); cat(s$above, file = con)",
            "  if (s$writer == 'R-csv') write.csv(df, con, row.names = s$rowNames)",
            "  if (s$writer == 'R-csv2') write.csv2(df, con, row.names = s$rowNames)",
            "  if (s$writer == 'R-comma') write.table(df, con, sep = ',')",
            "  if (s$writer == 'R-table') write.table(df, con)",
            "  close(con)",
            "}"]
with open(os.path.join(out, "r-specs.json"), "w") as f:
    json.dump(r_jobs, f)
with open(os.path.join(out, "write.R"), "w") as f:
    f.write("\n".join(r_script) + "\n")
subprocess.run(["Rscript", os.path.join(out, "write.R"), os.path.join(out, "r-specs.json"), out], check=True)


# ---- what each writer wrote, and the commented lines inside --------------------------------------------------

def split(lines, delimiter):
    return list(csv.reader(io.StringIO("".join(lines)), delimiter=delimiter))


cases = []
for spec in specs:
    path = os.path.join(out, spec["file"])
    with open(path, encoding="utf-8", newline="") as f:
        lines = f.read().split("\n")
    lines = [line + "\n" for line in lines[:-1]] + ([lines[-1]] if lines[-1] else [])
    above_count = spec["above"].count("\n")
    if spec["writer"] == "numpy" and spec["shape"] == "hash-header":
        above_count = 0
    table_lines = lines[above_count:]
    header_line, data_lines = table_lines[0], table_lines[1:]
    inner_kind, inserted = inner(data_lines, spec["delimiter"] if spec["delimiter"] != " " else " ")
    if spec["shape"] == "hash-header":
        inner_kind, inserted = "none", None
    if inserted:
        at, line = inserted
        lines.insert(above_count + 1 + at, line)
        with open(path, "w", encoding="utf-8", newline="") as f:
            f.write("".join(lines))
    if spec["writer"] == "R-table":
        header, rows = [header_line.rstrip("\n")], [[line.rstrip("\n")] for line in data_lines]
    else:
        parsed = split([header_line] + data_lines, spec["delimiter"])
        header, rows = parsed[0], parsed[1:]
        if spec["writer"] == "R-comma":
            header = [""] + header  # write.table's row names have no header
        if spec["shape"] == "hash-header":
            header[0] = header[0].lstrip("#").strip()
    if inner_kind == "reading" and (spec["kinds"][0] in ("label", "answer") or
                                    (spec["writer"] == "pandas" and spec["rowNames"])):
        inner_kind = "reading-label"  # a # before a label is a tag (#metoo) as much as a comment
    cases.append({"file": spec["file"], "writer": spec["writer"], "shape": spec["shape"], "inner": inner_kind,
                  "delimiter": spec["delimiter"], "aboveLines": above_count, "header": header, "rows": rows,
                  "spaceSeparated": spec["writer"] == "R-table"})

with open(os.path.join(out, "cases.json"), "w", encoding="utf-8") as f:
    json.dump(cases, f, ensure_ascii=False, indent=0)
with open(os.path.join(out, "list.txt"), "w") as f:
    f.write("".join(os.path.join(out, c["file"]) + "\n" for c in cases))

# ---- what R and pandas read, told what the writer knows --------------------------------------------------------

titles = {"title": 1, "title-comment": 1}
disagreements = []
r_calls = []
for c in cases:
    path = os.path.join(out, c["file"])
    skip = titles.get(c["shape"], 0)
    hash_header = c["shape"] == "hash-header"
    sep = {",": ",", ";": ";", "\t": "\t", " ": None}[c["delimiter"]]
    try:
        if c["spaceSeparated"]:
            frame = pd.read_csv(path, sep=r"\s+", skiprows=skip, comment="#", dtype=str, keep_default_na=False)
            got_rows = len(frame)
            if got_rows != len(c["rows"]):
                disagreements.append("%s pandas: %d rows, written %d" % (c["file"], got_rows, len(c["rows"])))
        else:
            frame = pd.read_csv(path, sep=sep, skiprows=skip, comment=None if hash_header else "#", dtype=str,
                                keep_default_na=False)
            header = list(frame.columns)
            rows = [list(r) for r in frame.itertuples(index=False)]
            if not isinstance(frame.index, pd.RangeIndex):  # the rows' first fields, which the header lacks
                header = [""] + header
                rows = [[str(i)] + r for i, r in zip(frame.index, rows)]
            header = ["" if h.startswith("Unnamed: ") else h for h in header]
            if hash_header:
                header[0] = header[0].lstrip("#").strip()
            if header != c["header"] or rows != c["rows"]:
                disagreements.append("%s pandas: %r %r, written %r %r" % (c["file"], header, rows[:2], c["header"],
                                                                         c["rows"][:2]))
    except Exception as error:  # noqa: BLE001 (a reference that cannot read the file is a disagreement)
        disagreements.append("%s pandas: %s" % (c["file"], error))
    reader = {"R-csv2": "read.csv2(path, comment.char = '#', skip = %d)" % skip,
              "R-table": "read.table(path, header = TRUE, comment.char = '#', skip = %d)" % skip}.get(
        c["writer"], "read.csv(path, sep = '%s', comment.char = '%s', skip = %d, check.names = FALSE, "
                     "colClasses = 'character', na.strings = character(0))" % (
                         "\\t" if c["delimiter"] == "\t" else c["delimiter"], "" if hash_header else "#", skip))
    r_calls.append((c["file"], reader, len(c["rows"]), len(c["header"])))

with open(os.path.join(out, "read.R"), "w") as f:
    f.write("out <- character(0)\n")
    for name, reader, rows, columns in r_calls:
        f.write("path <- %s\n" % json.dumps(os.path.join(out, name)))
        f.write("r <- tryCatch(%s, error = function(e) NULL)\n" % reader)
        f.write("if (is.null(r) || nrow(r) != %d || ncol(r) < %d) out <- c(out, paste(%s, 'R:', "
                "if (is.null(r)) 'error' else paste(nrow(r), 'rows', ncol(r), 'columns')))\n"
                % (rows, columns - 1, json.dumps(name)))
    f.write("writeLines(out)\n")
result = subprocess.run(["Rscript", os.path.join(out, "read.R")], capture_output=True, text=True, check=True)
disagreements += [line for line in result.stdout.splitlines() if line]
with open(os.path.join(out, "reference-disagreements.txt"), "w") as f:
    f.write("".join(line + "\n" for line in disagreements))
print("%d files in %s; %d reference disagreements" % (len(cases), out, len(disagreements)))
