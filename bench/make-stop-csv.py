"""Writes the large survey of the stop and state-import benchmarks: 6,000,000
rows of 9 columns (about 325 MB), fixed seed. Usage: make-stop-csv.py OUT."""
import random
import sys

random.seed(65)
words = ["yes", "no", "often", "rarely", "north", "south", "Montréal", "n/a"]
with open(sys.argv[1], "w", encoding="utf-8") as f:
    f.write("respondent_id,q1,q2,q3,q4,group,score,date,comment\n")
    batch = []
    for r in range(6_000_000):
        batch.append(f"R{r:08d},{random.randint(1, 5)},{random.randint(1, 5)},{random.randint(1, 5)},"
                     f"{random.randint(1, 5)},{random.choice('ABC')},{random.gauss(50, 12):.2f},"
                     f"2026-{random.randint(1, 12):02d}-{random.randint(1, 28):02d},"
                     f"{' '.join(random.choices(words, k=3))}\n")
        if len(batch) == 100_000:
            f.write("".join(batch))
            batch = []
    f.write("".join(batch))
