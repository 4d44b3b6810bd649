#!/usr/bin/python3
# Writes pandas-*.dta with pandas DataFrame.to_stata (versions 117, 118, 119)
# and freezes what pandas.read_stata(convert_categoricals=False,
# convert_dates=False) reads from them into pandas-*.expected.json, numbers
# written by the reader's rules: whole numbers below 1e15 without a point, other
# numbers as the shortest text that reads back to the same value (a double, or
# for a float column the same float; the fewest characters of the %f and %e
# forms, %f on a tie), missing as "".
# Run with /usr/bin/python3 (pandas 1.5.3) from this folder.
import datetime
import json
import math

import numpy as np
import pandas as pd


def mend_117(text):
    # pandas decodes release-117 text as Latin-1 although it writes strL
    # contents as UTF-8; the reader takes UTF-8 when valid, else Windows-1252.
    raw = text.encode("latin-1")
    try:
        return raw.decode("utf-8")
    except UnicodeDecodeError:
        return raw.decode("cp1252")


def fmt(x, is_float32):
    if x is None or (isinstance(x, float) and math.isnan(x)):
        return ""
    if isinstance(x, str):
        return x
    x = float(np.float32(x)) if is_float32 else float(x)
    if x == math.trunc(x) and abs(x) < 1e15:
        return str(int(x))
    return shortest(x, is_float32)


def shortest(x, is_float32):
    same = (lambda s: np.float32(float(s)) == np.float32(x)) if is_float32 else (lambda s: float(s) == x)
    e = next(s for s in ("%.*e" % (d, x) for d in range(17)) if same(s))
    f = next(s for s in ("%.*f" % (d, x) for d in range(400)) if same(s))
    return f if len(f) <= len(e) else e


long_text = ("Lange offene Antwort über Größe und Qualität. " * 60).strip()
frame = pd.DataFrame({
    "b": np.array([1, -127, 100, 0], dtype=np.int8),
    "i": np.array([32740, -32767, 5, 0], dtype=np.int16),
    "l": np.array([2147483620, -2147483647, 7, 0], dtype=np.int32),
    "f": np.array([2.2, 0.5, np.nan, -1.25], dtype=np.float32),
    "f2": np.array([0.1, 1e38, 1e-7, 16777216.0], dtype=np.float32),
    "d": np.array([2.5, 3.0, 1e20, 0.1], dtype=np.float64),
    "dnan": np.array([np.nan, 1.0 / 3.0, -0.0, 123456789012345.0], dtype=np.float64),
    "dfull": np.array([12345.6789012345, 1234567890123456.0, 0.000123, 1234567890123456789.0], dtype=np.float64),
    "s": ["Größe", "  padded", "", "x"],
    "txt": [long_text, "short strL", "", "Ünïcödé strL"],
    "smoker": pd.Categorical(["no", "yes", "yes", "no"], categories=["no", "yes"]),
})
stamp = datetime.datetime(2024, 3, 5, 14, 30)

for version in (117, 118, 119):
    name = "pandas-%d" % version
    frame.to_stata(name + ".dta", write_index=False, version=version, convert_strl=["txt"],
                   variable_labels={"d": "Double value", "s": "Wort für Größe"},
                   data_label="Survey 2024", time_stamp=stamp)
    read = pd.read_stata(name + ".dta", convert_categoricals=False, convert_dates=False)
    with pd.io.stata.StataReader(name + ".dta") as reader:
        reader.read(convert_categoricals=False)
        variable_labels = {k: v for k, v in reader.variable_labels().items() if v}
        sets = reader.value_labels()
        set_names = reader.lbllist  # label-set name of each variable, in order
        dtypes = reader.dtyplist
    value_labels = {}
    for column, set_name in zip(read.columns, set_names):
        if set_name and sets.get(set_name):
            value_labels[column] = {str(int(k)): v for k, v in sets[set_name].items()}
    float32 = [d == np.float32 for d in dtypes]
    rows = [[fmt(v, float32[j]) for j, v in enumerate(row)] for row in read.itertuples(index=False)]
    # pandas keeps leading spaces of str cells; the reader trims white space.
    rows = [[c.strip(" \t") if isinstance(c, str) else c for c in row] for row in rows]
    if version == 117:
        rows = [[mend_117(c) for c in row] for row in rows]
        variable_labels = {k: mend_117(v) for k, v in variable_labels.items()}
    with open(name + ".expected.json", "w", encoding="utf-8") as out:
        json.dump({"variableNames": list(read.columns), "variableLabels": variable_labels,
                   "valueLabels": value_labels, "rows": rows}, out, ensure_ascii=False, indent=1)
