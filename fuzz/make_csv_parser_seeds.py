#!/usr/bin/env python3
"""Writes the seed corpus of csv_parser_fuzz (fuzz/corpus/csv_parser/). Each
seed is two bytes that choose the chunk size (little-endian) followed by the
file: small files for the text encodings, delimiters, line ends and quoting,
and one survey export of a few hundred rows written by Python's csv module,
long enough that the parse is cut into many chunks from the first run. Run
from the repository root:
    /usr/bin/python3 fuzz/make_csv_parser_seeds.py"""

import csv
import io
import os
import random
import struct

FOLDER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "csv_parser")

SMALL = {
    "basic.csv": b"id,name,score\n1,Ann,4\n2,Bob,5\n",
    "cp1252.csv": "nom;ville\nRen\u00e9;Montr\u00e9al;\u20ac\n".encode("cp1252"),
    "cr_only.csv": b"a,b\r1,2\r3,4\r",
    "crlf_bom.csv": b"\xef\xbb\xbfid,x\r\n1,2\r\n\r\n3,4",
    "graphemes.csv": "a,b\nx,\u0301y,\"\u0301z\n\u0600,q\n".encode("utf-8"),
    "header_only.csv": b"a,b,c\n",
    "only_quotes.csv": b'""""""""',
    "quoted_multiline.csv": b'id,comment\n1,"a, b"\n2,"line 1\nline ""2"""\n',
    "ragged_blank.csv": b"a,b,c\n\n1\n1,2,3,4,5\nNA,,\n   \n",
    "semicolon.csv": b"a;b;c\n1,5;2;x\n",
    "tabs.tsv": b'a\tb\n"x\ty"\t2\n',
    "unterminated.csv": b'a,b\n1,"open\n',
    "utf16le_bom.txt": "\ufeffk\tv\n\u00e9\t1\n".encode("utf-16-le"),
    # Lines above the header and what the records below make of them.
    "hash_header.tsv": b"# track name=x\n#chrom\tstart\tend\nchr1\t1\t2\nchr2\t3,5\n",
    "hash_rows_bom.csv": b"\xef\xbb\xbf# from, the monitor\ntag,count\n#a,5\n# note\nb,3\n\"#c\",7,\n",
    "row_names.csv": b'"a","b"\n"r1",1,\n"r1","2",\n"r2",x,y\n',
    "space_separated.txt": b'"when" "x"\n"1" 2024-01-05 1\n"2" "a, b" NA\n',
    "separator_line.csv": b"sep=|\nx|y\n\"1|5\"|2\n",
    # R's write.table(dec = ","): separated by spaces, and with tabs under a header one field short.
    "space_decimal_commas.txt": b'"x" "y"\n"1" 5,1 3\n"2" 4,9 NA\n',
    "tab_row_names_decimal_commas.tsv": b"x\ty\na\t5,1\t3,25\nb\t4,9\t1,5\n",
}


def survey_export():
    rng = random.Random(7)
    out = io.StringIO()
    writer = csv.writer(out, lineterminator="\r\n")
    writer.writerow(["id", "age", "group", "comment", "score"])
    comments = ["", "fine", 'said "no", twice', "first line\nsecond line", "caf\u00e9, cr\u00e8me", "NA",
                "e\u0301t\u00e9", "a;b\tc", '""', "\u2028", "  padded  "]
    for i in range(1, 321):
        row = [i, rng.choice([rng.randint(18, 90), "", "-99"]), rng.choice("ABC"), rng.choice(comments),
               "%.2f" % rng.uniform(0, 10)]
        if i % 37 == 0:
            row = row[:2]  # a short row
        elif i % 53 == 0:
            row.append("extra")
        writer.writerow(row)
        if i % 41 == 0:
            out.write("\r\n")  # a blank line
    return out.getvalue().encode("utf-8")


def write(name, chunk, body):
    with open(os.path.join(FOLDER, name), "wb") as f:
        f.write(struct.pack("<H", chunk) + body)


os.makedirs(FOLDER, exist_ok=True)
for name, body in SMALL.items():
    write(name, 7, body)
write("survey_export.csv", 1000, survey_export())
