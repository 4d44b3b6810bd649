#!/usr/bin/env python3
"""Times pandas read_csv(dtype=str, keep_default_na=False) on one file, the
reference the CSV import is measured against. Prints seconds and the peak
resident memory of the process, and of the read alone (peak minus the
resident size after importing pandas)."""
import resource, sys, time

import pandas as pd

def rss_mb():
    with open("/proc/self/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return 0.0

path = sys.argv[1]
baseline = rss_mb()
start = time.perf_counter()
frame = pd.read_csv(path, dtype=str, keep_default_na=False)
elapsed = time.perf_counter() - start
peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024
print(f"pandas {pd.__version__}: {elapsed:.3f} s, {frame.shape[0]} rows x {frame.shape[1]} columns, "
      f"peak RSS {peak:.0f} MB ({peak - baseline:.0f} MB above the interpreter with pandas loaded)")
