#!/usr/bin/python3
# Files whose first line begins with #, made at random, and the reading each
# should get, frozen into hash-line-cases.json for CSVFileShapesTests
# (FileShapesHashLine). Run with /usr/bin/python3 from this folder.
#
# Each file: a # line ("#" or "# " before its first field; its fields joined
# by the delimiter with or without a blank after it; of the table's width or
# one field), then, or not, a real header (names, or years), then 2 to 8 rows
# (whole numbers, fractions, whole numbers with fractions below the first
# row, a text column beside numbers, or numbers quoted).
#
# The split of every line is Python's csv module (csv.reader with the
# file's delimiter); header cells are stripped of blanks, as the import
# trims them. How the expected header is decided:
#   1. A real header follows the # line: the # line is a comment and the real
#      header names the columns (the writer's meaning, and pandas'
#      read_csv(comment='#') and R's read.csv(comment.char='#') reading).
#   2. The # line is one field where the table has more: a comment, and the
#      first row below it is the header (pandas' and R's reading with '#'
#      comments).
#   3. No real header, the # line of the table's width:
#      a. the first row below it holds whole numbers only: it can name the
#         columns as years, codes or counts do, and the rows below it bear it
#         out as data, so nothing in the types tells the two readings apart:
#         the # line is a comment and that row the header (pandas' and R's
#         reading with '#' comments), whatever the # line's spacing;
#      b. the first row names the columns by its types, as a CSV sniffer
#         tells a header (text, or a whole number, above a column of numbers
#         all written with a fraction): the # line is a comment;
#      c. else, the first row holds a fraction above numbers: it is a row (a
#         header of numbers names years, codes or counts), so the # line is
#         the header (pandas' read_csv(header=0) reading, as numpy's
#         savetxt(header=...) means);
#      d. else, the first row holds text beside whole numbers: the # line is
#         the header (numpy's, BED's "#chrom"), unless it is written as prose
#         (a blank after its delimiters where the rows have none), when it is
#         a comment: the types alone cannot tell these apart, and the
#         fixtures hash-column-under-comment.csv and bed-track.tsv read so.
import csv
import io
import json
import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))
rng = random.Random(2092)
WORDS = ["GDP", "per capita", "USD", "source", "wave", "north", "rate", "cleaned", "office", "total"]


def number(whole):
    units = rng.randint(1, 9999)
    return str(units) if whole else "%d.%d5" % (units, rng.randint(1, 9))


def make_case():
    delimiter = rng.choice([",", ";", "\t"])
    width = rng.randint(2, 6)
    one_field = rng.random() < 0.15
    after_hash = rng.choice(["", " "])
    prose = rng.random() < 0.5
    follows = rng.choice(["none", "none", "names", "years"])
    rows_kind = rng.choice(["whole", "fractions", "mixed", "text", "quoted"])
    count = rng.randint(2, 8)

    hash_fields = [rng.choice(WORDS) + str(i) for i in range(1 if one_field else width)]
    joiner = delimiter + (" " if prose and delimiter != "\t" else "")
    prose = prose and delimiter != "\t"
    lines = ["#" + after_hash + joiner.join(hash_fields)]

    if follows == "names":
        lines.append(delimiter.join("col%d" % c for c in range(width)))
    elif follows == "years":
        start = rng.choice([1990, 2001, 101])
        lines.append(delimiter.join(str(start + c) for c in range(width)))

    rows = []
    for r in range(count):
        if rows_kind == "whole":
            row = [number(True) for _ in range(width)]
        elif rows_kind == "fractions":
            row = [number(r == count - 1 and c > 0) for c in range(width)]
        elif rows_kind == "mixed":
            row = [number(r == 0 or r == count - 1 or rng.random() < 0.5) for c in range(width)]
        elif rows_kind == "text":
            row = [rng.choice(["north", "south", "east", "west"]) + str(r)] + [number(rng.random() < 0.8) for _ in range(width - 1)]
        else:
            row = [number(rng.random() < 0.5) for _ in range(width)]
        if r == 0:
            # Distinct values, so that the row read as a header names each column once.
            row = [v if v not in row[:i] else v + "1" for i, v in enumerate(row)]
        rows.append(row)
    for row in rows:
        if rows_kind == "quoted":
            lines.append(delimiter.join('"%s"' % v for v in row))
        else:
            lines.append(delimiter.join(row))
    text = "\n".join(lines) + "\n"

    split = list(csv.reader(io.StringIO(text), delimiter=delimiter))
    first_row = split[2] if follows != "none" else split[1]
    whole_only = all(is_whole(v) for v in first_row)
    names, row = evidence(first_row, split[(2 if follows == "none" else 3):])
    if follows != "none":
        header_at, why = 1, "1: a real header follows the # line"
    elif one_field:
        header_at, why = 1, "2: a # line of one field is a comment"
    elif whole_only:
        header_at, why = 1, "3a: whole numbers below the # line can name the columns"
    elif names:
        header_at, why = 1, "3b: the first row below the # line names the columns (a whole number above fractions)"
    elif row:
        header_at, why = 0, "3c: a fraction shows the first row below the # line is a row"
    elif prose:
        header_at, why = 1, "3d: text beside whole numbers below a # line written as prose"
    else:
        header_at, why = 0, "3d: text beside whole numbers below a # line written as names"
    header = [cell.strip() for cell in split[header_at]]
    return {"text": text, "header": header, "rows": split[header_at + 1:], "why": why,
            "firstLine": header_at + 2}


def is_whole(value):
    return value.strip().lstrip("-").isdigit()


def evidence(first, rest):
    """As a CSV sniffer weighs a first row against the rows below it, column
    by column over the columns the rows hold numbers in: whether it names
    them (text, or a whole number above numbers all written with a fraction:
    years above rates) and whether it is a row like them (a number written
    with a fraction)."""
    names = row = False
    for c, value in enumerate(first):
        column = [r[c] for r in rest]
        if not all(looks_numeric(v) for v in column):
            continue
        if not looks_numeric(value) or (is_whole(value) and not any(is_whole(v) for v in column)):
            names = True
        elif not is_whole(value):
            row = True
    return names, row


def looks_numeric(value):
    try:
        float(value)
        return True
    except ValueError:
        return False


cases = [make_case() for _ in range(240)]
with open(os.path.join(HERE, "hash-line-cases.json"), "w", encoding="utf-8") as out:
    out.write("[\n" + ",\n".join(json.dumps(case, ensure_ascii=False) for case in cases) + "\n]\n")
