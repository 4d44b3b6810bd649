#!/usr/bin/python3
# Reference rows for the joint-display tests of the workspace state, frozen
# into IntegrationOperationsTests.cpp. Run with /usr/bin/python3 (pandas).
#
# Per group (the trimmed "site" cell, missing-value markers dropped):
#   df.groupby("group")["score"].agg(["mean", "std", "count"])
# with score = pd.to_numeric(score.str.strip(), errors="coerce"), and per
# theme the number of distinct cases (rows) of the group that carry at least
# one code of the theme, on any text column:
#   coded.merge(themes).merge(df).groupby(["group", "theme"])["row"].nunique()
import csv
import os

import pandas as pd

MARKERS = {"", "#n/a", ".", "-", "--", "blank", "missing", "n.a.", "na", "nan", "n/a", "nil",
           "no response", "not answered", "not applicable", "not available", "null"}

# (0-based data row, code) as the test codes them; row 40 lies past the data.
CODED = [(0, "support"), (0, "peers"), (1, "workload"), (3, "support"), (3, "workload"),
         (11, "peers"), (4, "workload"), (6, "support"), (13, "support"), (14, "workload"),
         (40, "support")]
THEMES = [("support", "A"), ("peers", "A"), ("workload", "B")]

here = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(here, "joint-display.csv"), newline="", encoding="utf-8") as f:
    records = list(csv.DictReader(f))

df = pd.DataFrame({"row": range(len(records)),
                   "site": [r["site"] for r in records],
                   "score": [r["score"] for r in records]})
df["group"] = df["site"].str.strip()
df = df[~df["group"].str.lower().isin(MARKERS)]
df["score"] = pd.to_numeric(df["score"].str.strip(), errors="coerce")

table = df.groupby("group")["score"].agg(["mean", "std", "count"])
coded = pd.DataFrame(CODED, columns=["row", "code"]).merge(pd.DataFrame(THEMES, columns=["code", "theme"]))
counts = coded.merge(df[["row", "group"]]).groupby(["group", "theme"])["row"].nunique()

for group, row in table.iterrows():  # groupby sorts by code point
    a = int(counts.get((group, "A"), 0))
    b = int(counts.get((group, "B"), 0))
    print(repr(group), repr(row["mean"]), repr(row["std"]), int(row["count"]), a, b)
