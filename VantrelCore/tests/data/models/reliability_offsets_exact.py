# Exact figures of the reliability fixture of PivotedSumsTests
# (reliabilityItems), in rational arithmetic on the stored values: Cronbach's
# alpha of the complete items, then the figures of the filling rules.
import math
from fractions import Fraction as F
state = 20271216
def nxt():
    global state
    state = (state * 6364136223846793005 + 1442695040888963407) % 2**64
    return state >> 11
n, k = 2000, 5
rows = []
for i in range(n):
    f = nxt() % 1024
    rows.append([F(f + nxt() % 768, 256) for j in range(k)])
def var(xs):
    m = sum(xs) / len(xs)
    return sum((x - m) ** 2 for x in xs) / (len(xs) - 1)
items = [var([r[j] for r in rows]) for j in range(k)]
total = var([sum(r) for r in rows])
alpha = F(k, k - 1) * (1 - sum(items) / total)
print(repr(float(alpha)), float(total))

# The same items with holes (holedItems), filled by the available-item mean
# and the missing threshold rules: the fill is the exact mean of a case's
# answers.
# The holes of holedItems: one answer in every 7th case, two in every 11th.
for i, row in enumerate(rows):
    if i % 7 == 3:
        row[i % 5] = None
    if i % 11 == 5:
        row[(i + 1) % 5] = None
        row[(i + 3) % 5] = None

def mean(xs):
    return sum(xs) / len(xs)
def cov(xs, ys):
    mx, my = mean(xs), mean(ys)
    return sum((x - mx) * (y - my) for x, y in zip(xs, ys)) / (len(xs) - 1)

# Both filling rules keep every case here: at least 2 of 5 answered, and the
# test's minimum item completion is 0.4.
prepared = []
for row in rows:
    present = [x for x in row if x is not None]
    assert len(present) >= 2
    fill = mean(present)
    prepared.append([fill if x is None else x for x in row])
cols = [[r[j] for r in prepared] for j in range(k)]
totals = [sum(r) for r in prepared]
vt = var(totals)
alpha = F(k, k - 1) * (1 - sum(var(c) for c in cols) / vt)
print("cases", len(prepared))
print("alpha", repr(float(alpha)))
for j in range(k):
    rest = [t - x for t, x in zip(totals, cols[j])]
    c, vj, vr = cov(cols[j], rest), var(cols[j]), var(rest)
    r = math.copysign(math.sqrt(float(c * c / (vj * vr))), float(c))
    others = [cols[l] for l in range(k) if l != j]
    a = F(k - 1, k - 2) * (1 - sum(var(o) for o in others) / vr)
    print("item", j, "mean", repr(float(mean(cols[j]))), "sd", repr(math.sqrt(float(var(cols[j])))),
          "rest r", repr(r), "alpha if deleted", repr(float(a)))
print("score mean (mean method)", repr(float(mean(totals) / k)))
print("score sd (mean method)", repr(math.sqrt(float(vt)) / k))
# The rest-score correlation of the complete cases only (the public function
# on the matrix with its holes).
complete = [r for r in rows if None not in r]
ccols = [[r[j] for r in complete] for j in range(k)]
ctotals = [sum(r) for r in complete]
for j in range(k):
    rest = [t - x for t, x in zip(ctotals, ccols[j])]
    c, vj, vr = cov(ccols[j], rest), var(ccols[j]), var(rest)
    print("complete rest r", j, repr(math.copysign(math.sqrt(float(c * c / (vj * vr))), float(c))))
