"""Reference values of the studentized range for MathDistributionsTests.cpp.

R's ptukey/qtukey lose accuracy at small degrees of freedom (at df = 2 and
k = 2 ptukey is off by up to 3e-3 from the exact value 1 - 2 * pt(-q / sqrt(2), df)),
so small-df references come from SciPy's numerical integration instead.

Run: /usr/bin/python3 studentized_range_reference.py > studentized_range_reference.out
and paste the printed rows into the matching tables of the test.
"""
import scipy
from scipy.stats import studentized_range


def row(*values):
    print("    {" + ", ".join(repr(float(v)) for v in values) + "},")


print(f"// scipy {scipy.__version__}")
print("// {q, k, df, scipy.stats.studentized_range.cdf(q, k, df)}")
for df in (2, 2.5, 3, 5, 10, 24000):
    for k in (3, 5, 10, 30):
        for q in (0.5, 2, 4, 8, 20, 60):
            row(q, k, df, studentized_range.cdf(q, k, df))

print("// {p, k, df, scipy.stats.studentized_range.ppf(p, k, df)}")
for p, k, df in ((0.95, 3, 20), (0.99, 3, 2), (0.95, 13, 2), (0.999, 10, 3),
                 (0.9, 30, 2), (0.5, 5, 3), (0.02, 2, 2), (0.05, 4, 10)):
    row(p, k, df, studentized_range.ppf(p, k, df))
