"""Exact figures of the ANOVA family on an outcome far from zero
(UnitInvarianceTests.cpp, OneWayAndFactorialANOVAKeepTheirDigitsFarFromZero).

    /usr/bin/python3 outcome_offset_anova_exact.py DIR > DIR/exact.txt
    Rscript outcome_offset_anova_reference.R DIR > outcome_offset_anova_reference.inc

The data are made by the generator the test repeats (a 64-bit linear
congruential sequence), as doubles: y0 in double arithmetic, then the
stored outcome y = y0 + shift rounded to a double, as the test adds it.
Every figure is computed in exact rational arithmetic (fractions) on those
stored doubles: the classic one-way F, Welch's F and denominator df, the
Brown-Forsythe F* and df, and the Type III sums of squares and F of a 2 x 3
factorial (sum-to-zero codes) fitted to the cell means. Each is printed as a
hex float (the double nearest the exact value) with the decimal beside it.
The centred outcome y - shift (exact in double precision here) is written to
DIR for R's aov and oneway.test, which the R script compares and which gives
the p values.
"""
import sys
from fractions import Fraction as Fr

MASK = (1 << 64) - 1
SHIFTS = [0.0, 1e9, 1e12, 3e12, 1e13]
SIZES = [200, 2000, 20000]
SCALE = [0.5, 1.0, 1.5, 2.0]
DELTA = [0.0, 3.0, 6.0, 2.0]


def draws(n):
    state = 20271214
    for _ in range(n):
        state = (state * 6364136223846793005 + 1442695040888963407) & MASK
        yield (state >> 11) % 100000


def data(n, shift):
    rows = []
    for i, u in enumerate(draws(n)):
        g, a, b = (i % 5) % 4, i % 2, (i % 7) % 3
        base = float(u) / 1000.0 - 50.0
        one_way = 50.0 + base * SCALE[g] + DELTA[g] + shift
        factorial = 50.0 + base + 5.0 * a + 2.5 * b + (4.0 if a == 1 and b == 2 else 0.0) + shift
        rows.append((g, a, b, one_way, factorial))
    return rows


def mean(xs):
    return sum(xs, Fr(0)) / len(xs)


def one_way(groups):
    ns = [len(g) for g in groups]
    ms = [mean(g) for g in groups]
    vs = [sum(((x - m) ** 2 for x in g), Fr(0)) / (len(g) - 1) for g, m in zip(groups, ms)]
    k, total = len(groups), sum(ns)
    grand = sum((n * m for n, m in zip(ns, ms)), Fr(0)) / total
    ssb = sum((n * (m - grand) ** 2 for n, m in zip(ns, ms)), Fr(0))
    ssw = sum(((n - 1) * v for n, v in zip(ns, vs)), Fr(0))
    classic = (ssb / (k - 1)) / (ssw / (total - k))
    w = [n / v for n, v in zip(ns, vs)]
    W = sum(w, Fr(0))
    M = sum((wi * m for wi, m in zip(w, ms)), Fr(0)) / W
    A = sum((wi * (m - M) ** 2 for wi, m in zip(w, ms)), Fr(0)) / (k - 1)
    L = sum(((1 - wi / W) ** 2 / (n - 1) for wi, n in zip(w, ns)), Fr(0))
    welch = A / (1 + Fr(2 * (k - 2), k * k - 1) * L)
    welch_df = Fr(k * k - 1) / (3 * L)
    d = [(1 - Fr(n, total)) * v for n, v in zip(ns, vs)]
    D = sum(d, Fr(0))
    bf = ssb / D
    bf_df = D * D / sum((di * di / (n - 1) for di, n in zip(d, ns)), Fr(0))
    return [classic, welch, welch_df, bf, bf_df]


def solve(matrix, vector):
    size = len(vector)
    a = [row[:] + [vector[i]] for i, row in enumerate(matrix)]
    for c in range(size):
        p = next(r for r in range(c, size) if a[r][c] != 0)
        a[c], a[p] = a[p], a[c]
        for r in range(size):
            if r != c and a[r][c] != 0:
                f = a[r][c] / a[c][c]
                a[r] = [x - f * y for x, y in zip(a[r], a[c])]
    return [a[i][size] / a[i][i] for i in range(size)]


def code(levels, level):
    return [Fr(-1)] * (levels - 1) if level == levels - 1 else [Fr(1 if j == level else 0) for j in range(levels - 1)]


def factorial(rows):
    cells = {}
    for _, a, b, _, y in rows:
        cells.setdefault((a, b), []).append(Fr(y))
    keys = sorted(cells)
    counts = {key: len(cells[key]) for key in keys}
    means = {key: mean(cells[key]) for key in keys}
    sse = sum((sum(((x - means[key]) ** 2 for x in cells[key]), Fr(0)) for key in keys), Fr(0))
    design = {}
    for a, b in keys:
        ca, cb = code(2, a), code(3, b)
        design[(a, b)] = [Fr(1)] + ca + cb + [x * y for x in ca for y in cb]
    terms = {"A": [1], "B": [2, 3], "AB": [4, 5]}
    df_error = len(rows) - len(keys)
    out = []
    for name, columns in terms.items():
        keep = [j for j in range(6) if j not in columns]
        X = [[design[key][j] for j in keep] for key in keys]
        gram = [[sum((counts[key] * X[c][i] * X[c][j] for c, key in enumerate(keys)), Fr(0)) for j in range(len(keep))]
                for i in range(len(keep))]
        rhs = [sum((counts[key] * X[c][i] * means[key] for c, key in enumerate(keys)), Fr(0)) for i in range(len(keep))]
        beta = solve(gram, rhs)
        ss = Fr(0)
        for c, key in enumerate(keys):
            fitted = sum((X[c][j] * beta[j] for j in range(len(keep))), Fr(0))
            ss += counts[key] * (fitted - means[key]) ** 2
        out += [ss, (ss / len(columns)) / (sse / df_error)]
    return out + [sse]


def main():
    folder = sys.argv[1]
    for n in SIZES:
        for shift in SHIFTS:
            rows = data(n, shift)
            groups = [[Fr(r[3]) for r in rows if r[0] == g] for g in range(4)]
            figures = one_way(groups) + factorial(rows)
            print(n, repr(shift), " ".join(float(f).hex() for f in figures), " ".join("%.17g" % float(f) for f in figures))
            with open("%s/centred-%d-%d.txt" % (folder, n, int(shift)), "w") as f:
                for g, a, b, y1, y2 in rows:
                    f.write("%d %d %d %.17g %.17g\n" % (g, a, b, y1 - shift, y2 - shift))


main()
