#!/usr/bin/env python3
"""Writes the benchmark survey: ROWS rows x 40 columns (an id, 20 Likert
items, 8 decimals, 6 short texts, 2 long texts, a date, a group, a score),
with about 5 % missing markers. Usage: make-survey-csv.py OUT [ROWS]."""
import csv, random, sys

out = sys.argv[1]
rows = int(sys.argv[2]) if len(sys.argv) > 2 else 200_000
random.seed(42)
markers = ["", "NA", "n/a", "-", "missing"]
words = ("the sessions were helpful and calm but the timing was hard for me with work "
         "family travel and shifts so I missed some of them although the group was kind").split()
short = ["yes", "no", "maybe", "often", "rarely", "Montréal", "Zürich", "São Paulo", "north", "south"]

def cell(value):
    return random.choice(markers) if random.random() < 0.05 else value

header = (["respondent_id"] + [f"Q{i}" for i in range(1, 21)] + [f"measure_{i}" for i in range(1, 9)]
          + [f"city_{i}" for i in range(1, 7)] + ["comment", "feedback", "start_date", "group", "total_score"])
with open(out, "w", newline="", encoding="utf-8") as f:
    w = csv.writer(f)
    w.writerow(header)
    for r in range(rows):
        row = [f"R{r:07d}"]
        row += [cell(str(random.randint(1, 5))) for _ in range(20)]
        row += [cell(f"{random.gauss(50, 12):.2f}") for _ in range(8)]
        row += [cell(random.choice(short)) for _ in range(6)]
        row += [cell(" ".join(random.choices(words, k=random.randint(4, 15)))) for _ in range(2)]
        row += [f"2026-{random.randint(1, 12):02d}-{random.randint(1, 28):02d}",
                random.choice(["A", "B", "C"]), str(random.randint(20, 100))]
        w.writerow(row)
