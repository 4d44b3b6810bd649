"""Reference stem-and-leaf rows for StemAndLeafTests.cpp, from exact decimals.

Each finite value is read as decimal.Decimal(repr(x)), its shortest round-trip
decimal text; the stem unit is 10^k with k the decimal exponent of the largest
magnitude, one power higher when the range exceeds 16 units; stems and leaves
are the decimal quotients by the stem and leaf units.
Run: /usr/bin/python3 stem_and_leaf_reference.py > stem_and_leaf_reference.inc
"""
import math
import random
from decimal import Decimal


def plot(values):
    finite = [Decimal(repr(x)) for x in values if math.isfinite(x)]
    if len(finite) < 2:
        return None
    lo, hi = min(finite), max(finite)
    if not hi > lo:
        return None
    k = max(abs(lo), abs(hi)).adjusted()
    if hi - lo > 16 * Decimal(10) ** k:
        k += 1
    stem_unit, leaf_unit = Decimal(10) ** k, Decimal(10) ** (k - 1)

    def stem(d):
        magnitude = int(abs(d) // stem_unit)
        return -magnitude if d < 0 else magnitude

    rows = {s: [] for s in range(stem(lo), stem(hi) + 1)}
    for d in finite:
        rows[stem(d)].append(int(abs(d) // leaf_unit) % 10)
    return k, [(s, sorted(leaves)) for s, leaves in sorted(rows.items())]


random.seed(20261214)
datasets = {
    # With a leaf unit of 0.1, 2.3 / 0.1 is 22.999999999999996 in binary.
    "leaf unit 0.1": [1.9, 2.3, 2.0, 3.7, 1.1],
    # With a stem unit of 0.1, 0.3 / 0.1 is 2.9999999999999996.
    "stem unit 0.1": [0.3, 0.7, 0.05, 0.61],
    "prices": [4.35, 5.1, 3.3, 6.05, 4.7, 5.55, 3.95, 4.4, 6.6, 5.0],
    "temperatures across zero": [-3.4, -1.2, -0.7, 0.0, 0.3, 1.8, 2.2, 4.6, -2.9],
    "negative decimals": [-0.83, -0.29, -0.57, -0.11, -0.6],
    "tenths of a percent": [0.001, 0.007, 0.013, 0.0029, 0.0095],
    "grams": [12.3, 15.7, 21.1, 38.4, 40.0, 19.9, 27.3],
    "large magnitudes": [1.2e20, 3.4e20, 9.9e20, 5.5e20],
    "range of exactly 16 units": [-8.1, 7.9, 0.5],
    "just above 16 units": [-8.2, 7.9, 0.5],
    "one ulp below ten": [9.999999999999998, 3.3, 5.1],
    "rounded draws": [round(random.uniform(-5, 30), 2) for _ in range(60)],
    "one-decimal draws": [round(random.gauss(50, 12), 1) for _ in range(80)],
    "small draws": [round(random.uniform(0, 0.09), 4) for _ in range(40)],
}

print("// Stem-and-leaf plots from exact decimals (stem_and_leaf_reference.py):")
print("// {name, {values}, stem unit exponent, {{stem, {leaves}}, ...}}")
print("const std::vector<StemAndLeafReference> kStemAndLeafReference = {")
for name, values in datasets.items():
    k, rows = plot(values)
    text_values = ", ".join(repr(v) for v in values)
    text_rows = ", ".join("{%d, {%s}}" % (s, ", ".join(str(l) for l in leaves)) for s, leaves in rows)
    print('    {"%s", {%s}, %d, {%s}},' % (name, text_values, k, text_rows))
print("};")
