#!/usr/bin/python3
# Writes the seed corpus of stata_fuzz (fuzz/corpus/stata/): small .dta files
# from pandas DataFrame.to_stata, releases 117 to 119, both byte orders, with a
# strL column, value labels, a float, missing values and a dataset label.
# pandas 1.5.3 writes the GSO block fields of a big-endian file in little-endian
# order, so the "-msf" seeds hold strL references that resolve to nothing
# (pandas and haven both refuse them); they stay as seeds of damaged input.
# Run from the repository root with /usr/bin/python3 (pandas 1.5.3).
import datetime

import numpy as np
import pandas as pd

frame = pd.DataFrame({
    "b": np.array([1, -5, 100], dtype=np.int8),
    "i": np.array([300, -2, 0], dtype=np.int16),
    "f": np.array([2.2, np.nan, 0.5], dtype=np.float32),
    "d": np.array([0.1, 1e20, np.nan]),
    "s": ["Größe", "a", ""],
    "txt": ["long text " * 30, "x", ""],
    "c": pd.Categorical(["no", "yes", "no"]),
})
for version in (117, 118, 119):
    for order, tag in (("<", "lsf"), (">", "msf")):
        frame.to_stata("fuzz/corpus/stata/%d-%s.dta" % (version, tag), write_index=False, version=version,
                       byteorder=order, convert_strl=["txt"], variable_labels={"d": "Double"},
                       data_label="Seed", time_stamp=datetime.datetime(2024, 1, 1))
