# Welch's test beside a group whose variance is beyond the range of a double
# (EqualValuesTests.cpp, AGroupWhoseVarianceOverflowsIsNamedAndLeftOut), R 4.2:
#   Rscript overflowing_variance_reference.R
# R gives F = NaN with H; the engine leaves H out and names it, and its
# figures are R's on A and B alone.
d <- data.frame(g = rep(c("A", "B", "H"), each = 5),
                y = c(c(1, 2, 3, 4, 6), c(2, 4, 5, 6, 8), c(1, -2, 3, -1, 2) * 1e160))
print(oneway.test(y ~ g, d)$statistic)
r <- oneway.test(y ~ g, d[d$g != "H", ])
print(c(r$statistic, r$parameter, r$p.value), digits = 17)

# A group at the edge of the range whose variance a double still holds
# (AVarianceAtTheRangesEdgeIsHeld): ±1.2e154, 0, 0 has s² = 9.6e307, whose
# sum of squares alone would overflow. The same groups times 2^-512 give the
# same figures.
y <- c(1.2e154, -1.2e154, 0, 0, 1e153, 2e153, 4e153, -1e153, 5e152, 3e153)
g <- factor(c(rep("a", 4), rep("b", 3), rep("c", 3)))
print(var(y[1:4]), digits = 17)                      # 9.6000000000000007e+307
r <- oneway.test(y ~ g, var.equal = FALSE)
print(c(r$statistic, r$parameter, r$p.value), digits = 17)
# F 0.51432389555405955, df 2 and 4.45889894151264787, p 0.62952616773686720
