#!/usr/bin/python3
# Writes delimited-text files whose header has one-field lines above it, with
# Python's csv module (deterministic), and freezes what
# pandas.read_csv(path, skiprows=<the lines above the header>, dtype=str,
# keep_default_na=False) (pandas 1.5.3) reads from each into
# <file>.expected.json: "headers", "rows" and "skipped" (the lines above the
# header).
# Run with /usr/bin/python3 from this folder.
import csv
import json
import random

import pandas as pd

rng = random.Random(53)


def table(columns, count):
    rows = []
    for i in range(count):
        rows.append([str(i + 1), str(rng.randint(18, 80)), "%.2f" % rng.uniform(1, 5),
                     rng.choice(["fine", "too long, but useful", "", "NA", 'said "ok"']),
                     rng.choice(["A", "B"])][:columns])
    return rows


def write(name, above, header, rows):
    with open(name, "w", newline="", encoding="utf-8") as out:
        writer = csv.writer(out, lineterminator="\n")
        for line in above:
            writer.writerow([line])
        writer.writerow(header)
        writer.writerows(rows)
    frame = pd.read_csv(name, skiprows=len(above), dtype=str, keep_default_na=False)
    with open(name + ".expected.json", "w", encoding="utf-8") as out:
        out.write('{"skipped": %d,\n"headers": %s,\n"rows": [\n' % (len(above), json.dumps(list(frame.columns))))
        out.write(",\n".join(json.dumps(list(row), ensure_ascii=False) for row in frame.itertuples(index=False)))
        out.write("]}\n")


# A spreadsheet's title above the table (a comma in it, so the writer quotes it).
write("title-above-header.csv", ["Wellbeing survey, wave 2"], ["id", "age", "score", "comment", "group"],
      table(5, 30))
# A block of settings as comments, as statistics programs write above their output.
write("comment-block.csv", ["# Output of a sampler"] + ["#   setting_%d = %d" % (i, i * 7) for i in range(1, 23)] +
      ["# seed = 53"], ["id", "age", "score"], table(3, 40))
