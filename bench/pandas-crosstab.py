"""Times pandas.crosstab of 10,000,000 label pairs (5 x 4 categories), the
counterpart of BM_CrossTabulation10M and BM_ChiSquare10M in anova_bench, and
scipy's chi2_contingency on its table. Best of 3.
Run: /usr/bin/python3 bench/pandas-crosstab.py"""
import time

import numpy as np
import pandas as pd
from scipy.stats import chi2_contingency

rng = np.random.default_rng(20261214)
rows = pd.Series(np.array(["north", "south", "east", "west", "centre"], dtype=object)[rng.integers(0, 5, 10_000_000)])
cols = pd.Series(np.array(["agree", "neutral", "disagree", "unsure"], dtype=object)[rng.integers(0, 4, 10_000_000)])


def best(label, work):
    times = []
    for _ in range(3):
        start = time.perf_counter()
        work()
        times.append(time.perf_counter() - start)
    print(f"{label}: best {min(times):.3f} s of 3 (max {max(times):.3f})")


best("pandas.crosstab, 1e7 pairs", lambda: pd.crosstab(rows, cols))
best("pandas.crosstab + chi2_contingency(correction=False)", lambda: chi2_contingency(pd.crosstab(rows, cols), correction=False))
