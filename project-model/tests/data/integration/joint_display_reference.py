#!/usr/bin/python3
# Reference figures for the joint-display builder test: the grouped mean,
# sample SD and count of the fixture below, by pandas
#   df.groupby("group")["outcome"].agg(["mean", "std", "count"])
# after the same preparation the builder applies to a group cell (trim, drop
# missing-value markers, canonical composition). Run with /usr/bin/python3 and
# copy the printed rows into JointDisplayBuilderTests.cpp.
import unicodedata

import pandas as pd

MARKERS = {"", "#n/a", ".", "-", "--", "blank", "missing", "n.a.", "na", "nan", "n/a", "nil",
           "no response", "not answered", "not applicable", "not available", "null"}

CASES = [
    ("10", 4.2), (" 2", 3.9), ("9", 5.5), ("10 ", 6.1), ("Caf\u00e9", 2.25), ("Cafe\u0301", 2.75),
    ("N/A", 7.0), ("2", None), ("Zeta", 1.0), ("alpha", 8.125), ("10", 7.3), ("\tnull\n", 3.0),
    ("2", 4.4), ("9", None), ("-", 9.0), ("alpha", 8.5), ("alpha", 9.75), ("solo", -0.3),
    ("empty", None), ("10", -2.6),
]

rows = []
for cell, outcome in CASES:
    group = cell.strip()
    if group.lower() in MARKERS:
        continue
    rows.append((unicodedata.normalize("NFC", group), outcome))
df = pd.DataFrame(rows, columns=["group", "outcome"])
table = df.groupby("group")["outcome"].agg(["mean", "std", "count"])
for group, row in table.iterrows():
    print(repr(group), repr(row["mean"]), repr(row["std"]), int(row["count"]))
