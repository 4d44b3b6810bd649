#!/usr/bin/env python3
"""Times pandas df.duplicated(keep=False) on the survey file, read as text
cells (read_csv(dtype=str, keep_default_na=False)), best of three, in wall
time and the process's CPU time; the reference of the engine's duplicate
search over whole rows."""
import sys, time

import pandas as pd

frame = pd.read_csv(sys.argv[1], dtype=str, keep_default_na=False)
walls, cpus = [], []
for _ in range(3):
    wall, cpu = time.perf_counter(), time.process_time()
    flagged = frame.duplicated(keep=False)
    walls.append(time.perf_counter() - wall)
    cpus.append(time.process_time() - cpu)
print(f"pandas {pd.__version__} duplicated(keep=False) on {frame.shape[0]} x {frame.shape[1]}: "
      f"best {min(walls):.3f} s (CPU {min(cpus):.3f} s), {int(flagged.sum())} rows flagged")
