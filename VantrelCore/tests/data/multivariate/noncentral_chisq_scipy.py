# The noncentral chi-square distribution function on a grid, from SciPy
# (python3-scipy 1.10.1: scipy.stats.ncx2.cdf, Boost's algorithm underneath).
# noncentral_chisq_reference.R adds R's pchisq(x, df, ncp) beside it.
#
# Run from this folder: /usr/bin/python3 noncentral_chisq_scipy.py > noncentral_chisq_scipy.txt
import math

import scipy
import scipy.stats as st

print("# scipy", scipy.__version__, "stats.ncx2.cdf(x, df, ncp) (stats.chi2.cdf for ncp 0)")
print("# x df ncp cdf")
for df in (1.0, 3.5, 10.0, 40.0):
    for ncp in (0.0, 0.01, 1.0, 10.0, 100.0, 1000.0, 1490.0, 3000.0, 10000.0, 100000.0):
        mean = df + ncp
        sd = math.sqrt(2 * (df + 2 * ncp))
        for k in (-4.0, -1.5, 0.0, 1.0, 3.0, 6.0):
            x = mean + k * sd
            if x <= 0:
                continue
            cdf = st.chi2.cdf(x, df) if ncp == 0 else st.ncx2.cdf(x, df, ncp)
            print("%.17g %.17g %.17g %.17g" % (x, df, ncp, cdf))
