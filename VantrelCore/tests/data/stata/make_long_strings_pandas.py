#!/usr/bin/python3
# Writes pandas-long-strings.dta with pandas DataFrame.to_stata(version=119,
# convert_strl=["essay"]) (pandas 1.5.3): a release-119 file whose column
# "essay" holds 1,200 distinct texts stored as long strings, each reference
# written with a 3-byte variable and a 5-byte observation number. What
# pandas.read_stata reads back is frozen into pandas-long-strings.expected.json
# (missing as "", numbers as whole numbers).
# Run with /usr/bin/python3 from this folder.
import json

import numpy as np
import pandas as pd

n = 1200
essay = ["Answer %04d" % (i + 1) for i in range(n)]
essay[6] = "x"
essay[7] = ""
frame = pd.DataFrame({"id": np.arange(1, n + 1, dtype=np.int32), "essay": essay})
frame.to_stata("pandas-long-strings.dta", write_index=False, version=119, convert_strl=["essay"])

read = pd.read_stata("pandas-long-strings.dta")
rows = [[str(int(i)), "" if e is None else e] for i, e in zip(read["id"], read["essay"])]
with open("pandas-long-strings.expected.json", "w", encoding="utf-8") as out:
    out.write('{"variableNames":' + json.dumps(list(read.columns)) + ',\n"rows":[\n')
    out.write(",\n".join(json.dumps(r, ensure_ascii=False, separators=(",", ":")) for r in rows))
    out.write("]}\n")
