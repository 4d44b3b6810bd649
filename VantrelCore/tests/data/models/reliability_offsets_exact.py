# Exact Cronbach's alpha of the reliability fixture of PivotedSumsTests
# (reliabilityItems), in rational arithmetic on the stored values.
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
