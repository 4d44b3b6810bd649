#!/usr/bin/env python3
"""Reference figures for QuantVariablesTests, computed with plain Python
(statistics module) independently of the engine. Run: python3 make-references.py"""
import statistics as st

# Cronbach's alpha of items A and B (complete rows only).
A = [1, 2, 3, 4, 5, 2]
B = [2, 2, 4, 4, 5, None]
rows = [(a, b) for a, b in zip(A, B) if a is not None and b is not None]
k = 2
items = list(zip(*rows))
item_var = sum(st.variance(col) for col in items)
total_var = st.variance([sum(r) for r in rows])
alpha = k / (k - 1) * (1 - item_var / total_var)
print("alpha(A,B) =", repr(alpha), "cases", len(rows))

# One-way ANOVA F of outcome by group ("NA" group cells dropped).
groups = ["a", "a", "a", "b", "b", "b", "c", "c", "c", "NA"]
outcome = [1.0, 2.0, 3.0, 2.0, 4.0, 6.0, 5.0, 7.0, 9.0, 100.0]
data = {}
for g, y in zip(groups, outcome):
    if g == "NA":
        continue
    data.setdefault(g, []).append(y)
allv = [y for ys in data.values() for y in ys]
grand = st.mean(allv)
ssb = sum(len(ys) * (st.mean(ys) - grand) ** 2 for ys in data.values())
ssw = sum(sum((y - st.mean(ys)) ** 2 for y in ys) for ys in data.values())
dfb = len(data) - 1
dfw = len(allv) - len(data)
print("F =", repr((ssb / dfb) / (ssw / dfw)), "df", dfb, dfw, "eta2 =", repr(ssb / (ssb + ssw)))
