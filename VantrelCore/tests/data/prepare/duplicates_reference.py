#!/usr/bin/python3
"""Reference groups of duplicate rows (frozen in DataCleaningTests.cpp).

Run from this folder: /usr/bin/python3 duplicates_reference.py   (pandas 1.5)
Writes duplicates_reference.inc; each row is a C++ initializer
    {name, {rows}, whole rows (true) or key columns, {groups}}.
Ragged rows become a DataFrame padded with NaN. Whole rows:
df.duplicated(keep=False) on the padded frame, so a short row never equals a
row holding "" where it has no cell. Key columns: df.fillna("") first, then
duplicated(subset=keys, keep=False). The flagged rows are grouped by their
values (groupby(..., dropna=False)), each group's positions ascending, groups
ordered by their first row.
"""
import random
import pandas as pd


def groups(rows, keys):
    df = pd.DataFrame(rows)
    if keys is None:
        columns = list(df.columns)
    else:
        df = df.fillna("")
        columns = keys
    flagged = df[df.duplicated(subset=columns, keep=False)]
    # indices are positions within `flagged`: map them back to row positions.
    found = [sorted(int(flagged.index[i]) for i in positions)
             for positions in flagged.groupby(columns, dropna=False, sort=False).indices.values()]
    return sorted(found)


def quote(text):
    out = '"'
    for ch in text:
        if ch in '"\\':
            out += "\\" + ch
        elif ord(ch) < 0x20:
            out += "\\%03o" % ord(ch)
        else:
            out += ch
    return out + '"'


def emit(name, rows, keys=None):
    body = ", ".join("{" + ", ".join(quote(c) for c in row) + "}" for row in rows)
    key = "std::nullopt" if keys is None else "std::vector<std::int64_t>{" + ", ".join(map(str, keys)) + "}"
    found = ", ".join("{" + ", ".join(map(str, g)) + "}" for g in groups(rows, keys))
    print("    {%s, {%s}, %s, {%s}}," % (quote(name), body, key, found))


basic = [["a", "1"], ["b", "2"], ["a", "1"], ["a", "1"], ["b", "2"]]
emit("three of a, two of b", basic)
emit("three of a, two of b, on the first column", basic, [0])
emit("short row against an empty cell", [["a"], ["a", ""]])
emit("short row against an empty cell, on both columns", [["a"], ["a", ""]], [0, 1])
emit("short rows against each other", [["a", ""], ["a"], ["a"]])
emit("short rows against each other, on both columns", [["a", ""], ["a"], ["a"]], [0, 1])
emit("case and trailing blanks count", [["A"], ["a"], ["a "], ["a"]])
emit("a separator inside a cell is text", [["a\u001fb"], ["a", "b"], ["a\u001fb"]])
emit("a separator inside a cell is text, on both columns", [["a\u001fb"], ["a", "b"], ["a", "b", "c"]], [0, 1])
emit("accented text", [["Zürich", "1"], ["Zu\u0308rich", "1"], ["Zürich", "1"]])

random.seed(31)
alphabet = ["x", "y", "", "NA"]
rows = [[random.choice(alphabet) for _ in range(random.choice([2, 3, 3, 3]))] for _ in range(60)]
emit("sixty random rows", rows)
emit("sixty random rows, on the third then the first column", rows, [2, 0])
emit("sixty random rows, the second column twice", rows, [1, 1])
