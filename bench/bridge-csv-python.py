#!/usr/bin/python3
# The reference timings for bridge_csv_bench: the same 100,000 rows x 30 mixed
# columns written with csv.DictWriter and with pandas DataFrame.to_csv (frame
# built outside the timing). Best of 5, in milliseconds.
#   taskset -c 2 /usr/bin/python3 bench/bridge-csv-python.py
import csv
import os
import tempfile
import time

import pandas


def rows():
    table = []
    for i in range(100_000):
        row = {}
        for k in range(30):
            key = "col_%d" % k
            kind = k % 5
            if kind == 0:
                row[key] = i * 31 + k
            elif kind == 1:
                row[key] = (i * 7 + k) * 0.25
            elif kind == 2:
                row[key] = 'answer %d, said "%d"' % (i, k)
            elif kind == 3:
                row[key] = (i + k) % 2 == 0
            else:
                row[key] = None if i % 3 == 0 else "plain%d" % k
        table.append(row)
    return table


def best(label, action):
    times = []
    for _ in range(5):
        start = time.perf_counter()
        action()
        times.append((time.perf_counter() - start) * 1000)
    print("%s: %.0f ms" % (label, min(times)))


table = rows()
folder = tempfile.mkdtemp()
path = os.path.join(folder, "out.csv")


def dict_writer():
    with open(path, "w", newline="", encoding="utf-8") as handle:
        writer = csv.DictWriter(handle, fieldnames=list(table[0].keys()), lineterminator="\n")
        writer.writeheader()
        writer.writerows(table)


frame = pandas.DataFrame(table)
best("csv.DictWriter", dict_writer)
best("pandas to_csv", lambda: frame.to_csv(path, index=False))
os.remove(path)
os.rmdir(folder)
