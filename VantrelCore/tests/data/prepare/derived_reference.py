#!/usr/bin/python3
"""Reference texts of derived values and group labels (frozen in
DerivedVariableTests.cpp).

Run from this folder: /usr/bin/python3 derived_reference.py   (Python 3.11, numpy 1.24)
Writes derived_text_reference.inc, rows {value as a hexadecimal literal, text}:
  non-finite -> ""; integral -> str(int(x)); otherwise "%.4f" % x, then
  re.sub("0+$", "", ...) and re.sub(r"\\.$", "", ...).
and bins_reference.inc, rows {name, {values}, method, requested count, {labels}}:
  quantile: the finite present values, order = np.argsort(values, kind="stable"),
  g = min(n, k), group = np.arange(n) * g // n over that order;
  equal width: w = (hi - lo) / k, group = min(k - 1, int((v - lo) / w)),
  edges lo + w * j, the last upper edge hi.
"""
import math
import random
import re

import numpy as np


def text(x):
    if not math.isfinite(x):
        return ""
    if x == round(x):
        return str(int(x))
    return re.sub(r"\.$", "", re.sub("0+$", "", "%.4f" % x))


def literal(x):
    if math.isnan(x):
        return "kNaN"
    if math.isinf(x):
        return "kInf" if x > 0 else "-kInf"
    return x.hex()


random.seed(116)
values = [0.12345, 2.5, 1.00004, 123.45678, -0.00001, 2.99999, 0.00001, 2.3333333, 3.0, -12.0, -0.0, 0.0,
          1e20, 2.0**63, -2.0**63, 2.0**64 + 4096, 1e300, -1.7976931348623157e308, 0.00005, 1.00005, 2.675,
          -0.49999, 0.99995, 9.99995e-5, 4503599627370495.5, -4503599627370495.5, 5e-324,
          math.inf, -math.inf, math.nan]
values += [random.uniform(-1000, 1000) for _ in range(40)]
values += [random.choice([-1, 1]) * 10 ** random.uniform(-8, 16) for _ in range(40)]
values += [round(random.uniform(-50, 50), 4) + 0.00005 for _ in range(20)]  # halfway in decimal, not in binary

with open("derived_text_reference.inc", "w") as out:
    for x in values:
        out.write('    {%s, "%s"},\n' % (literal(x), text(x)))


def quantile_labels(column, k):
    k = min(max(k, 2), 10)
    labels = [""] * len(column)
    present = [(i, v) for i, v in enumerate(column) if v is not None and math.isfinite(v)]
    if not present:
        return labels
    vals = np.array([v for _, v in present])
    order = np.argsort(vals, kind="stable")
    n = len(present)
    g = min(n, k)
    groups = np.arange(n) * g // n
    for b in range(g):
        members = order[groups == b]
        label = "Q%d: %s to %s" % (b + 1, text(vals[members[0]]), text(vals[members[-1]]))
        for m in members:
            labels[present[m][0]] = label
    return labels


def equal_width_labels(column, k):
    k = min(max(k, 2), 10)
    labels = [""] * len(column)
    finite = [v for v in column if v is not None and math.isfinite(v)]
    if not finite:
        return labels
    lo, hi = min(finite), max(finite)
    if lo == hi:
        return ["" if v is None else text(lo) for v in column]
    w = (hi - lo) / k
    edges = [lo + w * j for j in range(k)] + [hi]
    names = ["%s to %s" % (text(edges[j]), text(edges[j + 1])) for j in range(k)]
    for i, v in enumerate(column):
        if v is not None and math.isfinite(v):
            labels[i] = names[min(k - 1, int((v - lo) / w))]
    return labels


def entry(v):
    return "N" if v is None else literal(v)


cases = [
    ("five values in two", [1.0, 2.0, 3.0, 4.0, 5.0], 2),
    ("zero and one in three", [0.0, 1.0], 3),
    ("one value twice", [4.0, None, 4.0], 2),
    ("four values and a missing one", [10.0, 20.0, 30.0, 40.0, None], 2),
    ("four equal values", [1.0, 1.0, 1.0, 1.0], 2),
    ("five distinct values in three", [9.0, 1.0, 5.0, 3.0, 7.0], 3),
    ("one value in four", [5.0], 4),
    ("a request of one", [3.0, 1.0, 2.0], 1),
    ("a request of minus five", [3.0, 1.0, 2.0], -5),
    ("a request of twenty-five", [float(i) for i in range(30)], 25),
    ("non-finite values", [math.inf, 2.0, math.nan, -1.0, None, -math.inf, 0.5], 3),
    ("ties across a cut", [2.0, 1.0, 2.0, 2.0, 3.0, 2.0, 1.0], 3),
]
random.seed(7)
cases.append(("forty random values", [round(random.gauss(50, 15), 3) if random.random() > 0.1 else None
                                       for _ in range(40)], 7))
cases.append(("thirty integers with ties", [float(random.randint(1, 6)) for _ in range(30)], 4))

with open("bins_reference.inc", "w") as out:
    for name, column, k in cases:
        for method, labels in (("equalWidth", equal_width_labels(column, k)), ("quantile", quantile_labels(column, k))):
            out.write('    {"%s", {%s}, BinningMethod::%s, %d, {%s}},\n' % (
                name, ", ".join(entry(v) for v in column), method, k, ", ".join('"%s"' % l for l in labels)))
