#!/usr/bin/env python3
"""Times pandas describe() plus skew() on 100 columns x 1,000,000 rows of
normal values (a tenth of them whole, 5 % missing), the reference for
bench/descriptives_bench.cpp. pandas runs these on one core; the thread
variables keep numpy's libraries on one core too."""
import os

for var in ("OMP_NUM_THREADS", "OPENBLAS_NUM_THREADS", "MKL_NUM_THREADS"):
    os.environ.setdefault(var, "1")

import time

import numpy as np
import pandas as pd

COLUMNS, ROWS = 100, 1_000_000
rng = np.random.default_rng(1000)
data = rng.normal(50.0, 12.0, size=(ROWS, COLUMNS))
pick = rng.integers(0, 100, size=(ROWS, COLUMNS))
data = np.where(pick < 15, np.round(data), data)
data[pick < 5] = np.nan
frame = pd.DataFrame(data, columns=[f"v{i}" for i in range(COLUMNS)])

times = []
for _ in range(3):
    start = time.perf_counter()
    described = frame.describe()
    skew = frame.skew()
    times.append(time.perf_counter() - start)
print(f"pandas {pd.__version__}: describe()+skew() of {ROWS} x {COLUMNS}: "
      f"best {min(times):.3f} s, runs {', '.join(f'{t:.3f}' for t in times)}")
