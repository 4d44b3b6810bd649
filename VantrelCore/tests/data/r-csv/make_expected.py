#!/usr/bin/python3
# Freezes what pandas.read_csv(path, dtype=str, keep_default_na=False,
# comment="#") (pandas 1.5.3) reads from each R-written CSV file here into
# <file>.expected.json: "columns" (pandas' column names) and "rows" (each
# row's index, which pandas takes from the field the header lacks, followed
# by its cells, all as text).
# Run with /usr/bin/python3 from this folder, after make_write_table.R.
import glob
import json

import pandas as pd

for path in sorted(glob.glob("*.csv")):
    frame = pd.read_csv(path, dtype=str, keep_default_na=False, comment="#")
    rows = [[index] + list(values) for index, values in zip(frame.index, frame.itertuples(index=False))]
    with open(path + ".expected.json", "w", encoding="utf-8") as out:
        out.write('{"columns": ' + json.dumps(list(frame.columns), ensure_ascii=False) + ',\n"rows": [\n')
        out.write(",\n".join(json.dumps(row, ensure_ascii=False) for row in rows))
        out.write("]}\n")
