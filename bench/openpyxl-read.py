#!/usr/bin/python3
"""Times openpyxl's streaming reader on one workbook: load_workbook(read_only=True)
and every cell value of the active sheet visited. Prints seconds, the cell count
and the process's peak resident memory. Usage: openpyxl-read.py FILE.xlsx"""
import resource, sys, time

import openpyxl

path = sys.argv[1]
start = time.perf_counter()
book = openpyxl.load_workbook(path, read_only=True)
rows = cells = 0
for row in book.active.iter_rows(values_only=True):
    rows += 1
    for value in row:
        cells += 1
book.close()
elapsed = time.perf_counter() - start
peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024
print(f"openpyxl {openpyxl.__version__} read_only: {elapsed:.3f} s, {rows} rows, {cells} cells, "
      f"peak RSS {peak:.0f} MB")
