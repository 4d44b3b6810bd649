#!/usr/bin/env python3
"""Times pandas computing the coding coverage on the tables trust_views_bench
writes (TRUST_BENCH_KEYS=<folder>): the answers' keys and the applications'
keys; coded = applications whose key is an answer (isin), counted once
(nunique). Best of five, wall time; prints coded and total so they can be
checked against the benchmark's counters."""
import sys, time

import pandas as pd

answers = pd.read_csv(sys.argv[1] + "/answers.csv", dtype=str, keep_default_na=False)
applications = pd.read_csv(sys.argv[1] + "/applications.csv", dtype=str, keep_default_na=False)
walls = []
for _ in range(5):
    wall = time.perf_counter()
    coded = applications.key[applications.key.isin(answers.key)].nunique()
    total = len(answers)
    walls.append(time.perf_counter() - wall)
print(f"pandas {pd.__version__} isin + nunique: coded {coded}, total {total}, best {min(walls) * 1000:.1f} ms")
