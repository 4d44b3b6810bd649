#!/usr/bin/python3
# Writes delimited-text files with lines above the header (a title, comments,
# Excel's separator line) and comment lines below it, with Python's csv
# module (deterministic). What pandas reads from each is frozen by
# ../csv-shapes/make_fixtures.py; run that after this.
# Run with /usr/bin/python3 from this folder.
import csv
import random

rng = random.Random(53)


def table(columns, count):
    rows = []
    for i in range(count):
        rows.append([str(i + 1), str(rng.randint(18, 80)), "%.2f" % rng.uniform(1, 5),
                     rng.choice(["fine", "too long, but useful", "", "NA", 'said "ok"']),
                     rng.choice(["A", "B"])][:columns])
    return rows


def write(name, above, header, rows, delimiter=",", raw_above=(), below=None):
    """`above`: one-field lines; `raw_above`: lines written as they stand,
    before those; `below`: {data row index: comment lines written before it}."""
    below = below or {}
    with open(name, "w", newline="", encoding="utf-8") as out:
        for line in raw_above:
            out.write(line + "\n")
        writer = csv.writer(out, delimiter=delimiter, lineterminator="\n")
        for line in above:
            writer.writerow([line])
        writer.writerow(header)
        for i, row in enumerate(rows):
            for comment in below.get(i, []):
                writer.writerow(comment)
            writer.writerow(row)
        for comment in below.get(len(rows), []):
            writer.writerow(comment)


# A spreadsheet's title above the table (a comma in it, so the writer quotes it).
write("title-above-header.csv", ["Wellbeing survey, wave 2"], ["id", "age", "score", "comment", "group"],
      table(5, 30))
# A block of settings as comments, as statistics programs write above their output.
write("comment-block.csv", ["# Output of a sampler"] + ["#   setting_%d = %d" % (i, i * 7) for i in range(1, 23)] +
      ["# seed = 53"], ["id", "age", "score"], table(3, 40))

# Excel's separator line above a semicolon-separated table.
write("excel-separator-line.csv", [], ["id", "age", "score", "comment"], table(4, 12), delimiter=";",
      raw_above=["sep=;"])
# A comment holding the delimiter, one field short of the table below it.
write("comment-with-delimiter.csv", [], ["id", "age", "score"], table(3, 10), raw_above=["# wave 3, cleaned"])


# A sampler's output as Stan writes it: its settings as comments above the
# header, the adaptation's comments right below it (one holding the
# delimiter), a comment inside the draws and the timing comments at the end.
def draws(count):
    return [["%.5f" % rng.uniform(-9, -6), "%.5f" % rng.uniform(0, 1), "0.912", str(rng.randint(1, 3)),
             str(rng.choice([1, 3, 7])), "0", "%.5f" % rng.uniform(6, 10), "%.5f" % rng.uniform(0, 1),
             "%.5f" % rng.uniform(0, 1)] for _ in range(count)]


settings = ["# stan_version_major = 2", "# stan_version_minor = 26", "# model = bernoulli_model",
            "# method = sample (Default)", "#   sample", "#     num_samples = 24", "#     num_warmup = 1000 (Default)",
            "#     adapt", "#       engaged = 1 (Default)", "#       delta = 0.8 (Default)", "# id = 1",
            "# random", "#   seed = 53"]
write("stan-output.csv", [], ["lp__", "accept_stat__", "stepsize__", "treedepth__", "n_leapfrog__", "divergent__",
                              "energy__", "theta.1", "theta.2"], draws(24), raw_above=settings,
      below={0: [["# Adaptation terminated"], ["# Step size = 0.912"],
                 ["# Diagonal elements of inverse mass matrix:"], ["# 0.51", " 0.47"]],
             12: [["# Sampling resumed"]],
             24: [["# "], ["#  Elapsed Time: 0.02 seconds (Warm-up)"], ["#                0.01 seconds (Sampling)"],
                  ["# "]]})


# One column whose every row ends in a delimiter, as a spreadsheet writes a
# column beside an empty one. Alone, and below a title.
def write_trailing(name, above, header, values):
    with open(name, "w", newline="", encoding="utf-8") as out:
        writer = csv.writer(out, lineterminator="\n")
        for line in above:
            writer.writerow([line])
        writer.writerow([header])
        writer.writerows([[value, ""] for value in values])


write_trailing("one-column-trailing-delimiter.csv", [], "value", [10, 20, 30])
write_trailing("title-above-trailing-delimiter.csv", ["Pilot, wave 1"], "value", [10, 20, 30])
