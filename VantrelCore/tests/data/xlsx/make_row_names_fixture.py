#!/usr/bin/python3
"""Writes pandas-filter-to-excel.xlsx: a frame filtered and sorted, written by
pandas' to_excel with its index (pandas 1.5.3 through openpyxl 3.0.9): the
rows' labels, out of order, under an empty first header cell. Freezes what
pandas.read_excel(path, index_col=0, dtype=str, keep_default_na=False) reads
from it into pandas-filter-to-excel.xlsx.expected.json: "index", "columns"
and "rows".

Run from this folder: /usr/bin/python3 make_row_names_fixture.py"""
import json

import pandas as pd

frame = pd.DataFrame({"score": [3.5, 4.0, 2.5, 5.0, 4.5, 1.5, 3.0, 4.0, 2.0, 5.0],
                      "group": ["a", "b", "a", "b", "a", "b", "a", "b", "a", "b"]})
frame[frame.score > 3].sort_values("score").to_excel("pandas-filter-to-excel.xlsx", sheet_name="Data")

read = pd.read_excel("pandas-filter-to-excel.xlsx", index_col=0, dtype=str, keep_default_na=False)
with open("pandas-filter-to-excel.xlsx.expected.json", "w", encoding="utf-8") as out:
    out.write('{"index": ' + json.dumps([str(label) for label in read.index]) + ',\n"columns": ' +
              json.dumps(list(read.columns)) + ',\n"rows": [\n')
    out.write(",\n".join(json.dumps(list(row)) for row in read.itertuples(index=False)))
    out.write("]}\n")
