# Exact Rubin's rules for PivotedSumsTests' imputation fixture, in rational
# arithmetic: the pooled mean of the target b, and the pooled intercept of the
# least-squares line of b on a. The completed b columns (in 128ths, frozen in
# the test as kImputedTargets) are read from standard input, one imputation a
# line; a is never missing and comes from the fixture's generator.
import math
import sys
from fractions import Fraction as F

state = 20271215
def nxt():
    global state
    state = (state * 6364136223846793005 + 1442695040888963407) % 2**64
    return state >> 11

a = []
for i in range(60):
    a.append(F(nxt() % 64, 64))
    nxt(); nxt(); nxt(); nxt()  # b, c and the two missing draws

datasets = [[F(int(v), 128) for v in line.strip().strip(",").split(",")] for line in sys.stdin if line.strip()]
m = len(datasets)
n = len(datasets[0])

def rubin(estimates, variances):
    qbar = sum(estimates) / m
    ubar = sum(variances) / m
    b = sum((q - qbar) ** 2 for q in estimates) / (m - 1)
    c = (1 + F(1, m)) * b
    t = ubar + c
    return qbar, ubar, b, t, (m - 1) * (1 + ubar / c) ** 2, c / t

means = [sum(d) / n for d in datasets]
within = [sum((x - q) ** 2 for x in d) / (n - 1) / n for d, q in zip(datasets, means)]
qbar, ubar, b, t, df, fmi = rubin(means, within)
print("mean: estimate", repr(float(qbar)), "within", repr(float(ubar)), "between", repr(float(b)))

xbar = sum(a) / n
sxx = sum((x - xbar) ** 2 for x in a)
intercepts, variances = [], []
for y in datasets:
    ybar = sum(y) / n
    sxy = sum((x - xbar) * (v - ybar) for x, v in zip(a, y))
    syy = sum((v - ybar) ** 2 for v in y)
    slope = sxy / sxx
    intercepts.append(ybar - slope * xbar)
    mse = (syy - sxy * sxy / sxx) / (n - 2)
    variances.append(mse * (F(1, n) + xbar * xbar / sxx))
qbar, ubar, b, t, df, fmi = rubin(intercepts, variances)
print("intercept: estimate", repr(float(qbar)), "standard error", repr(math.sqrt(float(t))),
      "df", repr(float(df)), "fraction", repr(float(fmi)))
