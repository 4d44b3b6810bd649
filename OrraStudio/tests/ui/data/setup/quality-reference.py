#!/usr/bin/python3
# Reference figures for quality.csv, printed for the Data Quality screen's
# tests. The numeric quantitative variables are age, score, rating and mixed
# (id is a case identifier; group and comment are not numeric). A cell is
# missing when its stripped, lower-cased text is one of the 17 missing-value
# markers; it is not a number when it is no marker and pd.to_numeric cannot
# read it. A row is complete when none of its four cells is either.
import pandas as pd

MARKERS = {"", "#n/a", ".", "-", "--", "blank", "missing", "n.a.", "na", "nan", "n/a", "nil",
           "no response", "not answered", "not applicable", "not available", "null"}

frame = pd.read_csv("quality.csv", dtype=str, keep_default_na=False)
columns = ["age", "score", "rating", "mixed"]

def missing(cell):
    return cell.strip().lower() in MARKERS


def not_number(cell):
    return not missing(cell) and pd.isna(pd.to_numeric(cell.strip().lower(), errors="coerce"))


mask = frame[columns].apply(lambda column: column.map(missing))
texts = frame[columns].apply(lambda column: column.map(not_number))
absent = mask | texts
rows = len(frame)
cells = rows * len(columns)
complete = int((~absent.any(axis=1)).sum())
print("rows", rows, "variables", len(columns))
print("complete", complete, "%.1f%%" % (100.0 * complete / rows))
print("missing cells", int(mask.values.sum()), "%.1f%%" % (100.0 * mask.values.sum() / cells))
print("not numbers", int(texts.values.sum()))
print("patterns", len({tuple(r) for r in absent.values.tolist()}))
for name in columns:
    count = int(mask[name].sum())
    print(name, count, "%.1f%%" % (100.0 * count / rows), "not numbers", int(texts[name].sum()))
