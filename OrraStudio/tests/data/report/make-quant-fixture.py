#!/usr/bin/env python3
# Writes quant-fixture.csv: 24 cases, three programmes of eight.
#   School  grouping cells with stray spaces, missing-value markers, blanks,
#           "Östra" both precomposed and decomposed, and labels whose
#           code-point order differs from dictionary order ("east" after "South").
#   Stress  outcome with near-equal group variances (classic ANOVA);
#           the only "West" case has no Stress value.
#   Spread  outcome with very unequal group variances (Welch ANOVA).
#   Level   constant within each programme (neither ANOVA exists; Kruskal-Wallis).
#   Q1..Q4  Likert items of one scale; case 5 skipped Q3.
import csv

NFC = "\u00d6stra"
NFD = "O\u0308stra"
school = ["North", " North", "North ", "South", "east", "NA", NFC, "West",
          "South", "n/a", NFD, "", "east", "North", "  ", "South",
          NFD, "east", "South", "NA", "North", NFC, "east", "South"]
stress = ["3.2", "3.8", "2.9", "3.5", "4.1", "3.0", "3.6", "NA",
          "2.85", "3.25", "3.45", "2.55", "3.15", "3.65", "2.95", "2.75",
          "3.65", "3.95", "3.45", "4.15", "3.25", "3.75", "4.35", "3.55"]
spread = ["5.0", "5.1", "4.9", "5.0", "5.2", "4.8", "5.1", "4.9",
          "3", "8", "1", "9", "2", "7", "4", "10",
          "5.1", "5.4", "4.9", "5.3", "5.0", "5.3", "5.0", "5.5"]
items = [
    (4, 4, 5, 4), (3, 3, 3, 2), (5, 4, 5, 5), (2, 2, 1, 2), (4, 5, None, 4), (3, 4, 3, 3),
    (1, 2, 2, 1), (4, 4, 4, 5), (3, 2, 3, 3), (5, 5, 4, 5), (2, 3, 2, 2), (4, 3, 4, 4),
    (3, 3, 4, 3), (5, 4, 4, 4), (2, 1, 2, 2), (4, 4, 3, 4), (3, 3, 3, 4), (1, 1, 2, 1),
    (4, 5, 5, 4), (2, 2, 3, 2), (3, 4, 3, 3), (5, 5, 5, 4), (2, 3, 2, 3), (4, 4, 4, 3),
]
with open("quant-fixture.csv", "w", newline="", encoding="utf-8") as f:
    w = csv.writer(f, lineterminator="\n")
    w.writerow(["id", "Program", "School", "Stress", "Spread", "Level", "Q1", "Q2", "Q3", "Q4"])
    for i in range(24):
        program = "ABC"[i // 8]
        level = str(i // 8 + 1)
        q = ["" if v is None else str(v) for v in items[i]]
        w.writerow([str(i + 1), program, school[i], stress[i], spread[i], level] + q)
