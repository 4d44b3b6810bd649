#!/usr/bin/env python3
"""Files on which the comparison's defaults once paired a variable with
itself, as Python's csv module and openpyxl write them
(ComparisonDefaultsTests.cpp). Run with Debian's Python:
    /usr/bin/python3 make-default-files.py
The R-written files come from make-default-files.R.

scale-items.csv, scale-items.xlsx: an id and five 1-5 items, nothing else.
x.tsv, x.xlsx: a note and one column of three values.
stunden.csv: names and hours, ";"-separated as Excel writes in German.
"""
import csv
import random

import openpyxl

random.seed(20271230)

items = [["id", "q1", "q2", "q3", "q4", "q5"]]
items += [[i] + [random.randint(1, 5) for _ in range(5)] for i in range(1, 41)]
with open("scale-items.csv", "w", newline="") as f:
    csv.writer(f).writerows(items)

notes = [["note", "x"]] + [[f"visit {i}", random.randint(2, 4)] for i in range(1, 13)]
with open("x.tsv", "w", newline="") as f:
    csv.writer(f, delimiter="\t").writerows(notes)

names = ["Anna", "Ben", "Clara", "Dirk", "Eva", "Fritz", "Greta", "Hans", "Ida", "Jonas"]
with open("stunden.csv", "w", newline="") as f:
    csv.writer(f, delimiter=";").writerows([["name", "stunden"]] + [[n, random.choice([2, 3, 4, 5, 6])] for n in names])

for rows, name in [(items, "scale-items.xlsx"), (notes, "x.xlsx")]:
    book = openpyxl.Workbook()
    for row in rows:
        book.active.append(row)
    book.save(name)
