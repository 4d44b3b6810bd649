#!/usr/bin/python3
# Reference figures for quality.csv, printed for the Data Quality screen's
# tests. The numeric quantitative variables are age, score, rating and mixed
# (id is a case identifier; group and comment are not numeric). A cell is
# missing when its stripped, lower-cased text is one of the 17 missing-value
# markers or pd.to_numeric cannot read it.
import pandas as pd

MARKERS = {"", "#n/a", ".", "-", "--", "blank", "missing", "n.a.", "na", "nan", "n/a", "nil",
           "no response", "not answered", "not applicable", "not available", "null"}

frame = pd.read_csv("quality.csv", dtype=str, keep_default_na=False)
columns = ["age", "score", "rating", "mixed"]

def missing(cell):
    text = cell.strip().lower()
    if text in MARKERS:
        return True
    return pd.isna(pd.to_numeric(text, errors="coerce"))

mask = frame[columns].apply(lambda column: column.map(missing))
rows = len(frame)
cells = rows * len(columns)
complete = int((~mask.any(axis=1)).sum())
print("rows", rows, "variables", len(columns))
print("complete", complete, "%.1f%%" % (100.0 * complete / rows))
print("missing cells", int(mask.values.sum()), "%.1f%%" % (100.0 * mask.values.sum() / cells))
print("patterns", len({tuple(r) for r in mask.values.tolist()}))
for name in columns:
    count = int(mask[name].sum())
    print(name, count, "%.1f%%" % (100.0 * count / rows))
