#!/usr/bin/python3
"""Writes unnamed_column.xlsx with openpyxl: a table whose last column holds
notes under an empty header cell (no cell is written there, as spreadsheets
leave it), and freezes what pandas.read_excel(path, dtype=str,
keep_default_na=False) (pandas 1.5.3, through openpyxl 3.0.9) reads from it
into unnamed_column.xlsx.expected.json: "columns" and "rows". readxl keeps
the column too.

Run from this folder: /usr/bin/python3 make_unnamed_column_fixture.py"""
import json

import openpyxl
import pandas as pd

book = openpyxl.Workbook()
sheet = book.active
sheet.title = "Responses"
sheet.append(["id", "score"])
notes = {1: "late start", 3: "asked twice", 4: "see transcript, p. 4"}
for i in range(1, 7):
    sheet.append([i, 10 + 3 * i] + ([notes[i]] if i in notes else []))
book.save("unnamed_column.xlsx")

frame = pd.read_excel("unnamed_column.xlsx", dtype=str, keep_default_na=False)
with open("unnamed_column.xlsx.expected.json", "w", encoding="utf-8") as out:
    out.write('{"columns": ' + json.dumps(list(frame.columns)) + ',\n"rows": [\n')
    out.write(",\n".join(json.dumps(list(row)) for row in frame.itertuples(index=False)))
    out.write("]}\n")
