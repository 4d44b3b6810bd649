# Writes the group comparison and reliability fixtures beside this script.
# Deterministic (fixed seed); the reference figures come from quant-reference.R.
import csv, random

random.seed(20261212)

def write(name, header, rows):
    with open(name, "w", newline="") as f:
        w = csv.writer(f, lineterminator="\n")
        w.writerow(header)
        w.writerows(rows)

# Equal spreads, shifted means: the classic path (Tukey).
rows = []
for g, mu in (("North", 50), ("South", 54), ("West", 57)):
    for _ in range(12):
        rows.append([g, round(random.gauss(mu, 5), 1)])
write("groups-classic.csv", ["region", "score"], rows)

# Very unequal spreads: Brown-Forsythe flags them and Welch is selected.
rows = []
for g, mu, sd in (("Low", 20, 1), ("Mid", 22, 6), ("High", 27, 14)):
    for _ in range(15):
        rows.append([g, round(random.gauss(mu, sd), 1)])
write("groups-welch.csv", ["arm", "score"], rows)

# Eight groups of four: 28 pairs.
rows = []
for i, g in enumerate("ABCDEFGH"):
    for _ in range(4):
        rows.append([g, round(random.gauss(10 + i, 2), 1)])
write("groups-eight.csv", ["site", "score"], rows)

# Five positively related items, complete.
rows = []
for _ in range(20):
    trait = random.gauss(0, 1)
    rows.append([min(5, max(1, round(3 + trait + random.gauss(0, 0.8)))) for _ in range(5)])
write("reliability.csv", ["q1", "q2", "q3", "q4", "q5"], rows)
