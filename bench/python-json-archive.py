#!/usr/bin/env python3
"""Times Python's json module on a project archive written by
project_archive_bench (VANTREL_BENCH_ARCHIVE_OUT): json.loads of its text and
json.dumps(indent=2, sort_keys=True) of the result, best of three each, in
wall time and in the process's CPU time (comparable on a busy machine)."""
import json, sys, time

with open(sys.argv[1], encoding="utf-8") as f:
    text = f.read()

def best(work):
    walls, cpus = [], []
    for _ in range(3):
        wall, cpu = time.perf_counter(), time.process_time()
        result = work()
        walls.append(time.perf_counter() - wall)
        cpus.append(time.process_time() - cpu)
    return f"{min(walls):.3f} s (CPU {min(cpus):.3f} s)", result

loads, archive = best(lambda: json.loads(text))
dumps, _ = best(lambda: json.dumps(archive, indent=2, sort_keys=True))
print(f"python {sys.version.split()[0]} json on {len(text.encode()) / 1e6:.1f} MB: "
      f"loads {loads}, dumps(indent=2, sort_keys=True) {dumps}")
