# Reference values for MathDistributionsTests.cpp (R 4.2, base stats only).
# Run: Rscript distributions_reference.R > distributions_reference.out
# and paste the printed rows into the matching tables of the test.
# Each row's argument is first found from R's quantile function, then the
# reference probability is R's own value at that argument.
row <- function(...) cat(sprintf("    {%s},\n", paste(sprintf("%.17g", c(...)), collapse = ", ")))

cat("// chi-square: {x, df, pchisq(x, df, lower.tail = FALSE)}\n")
for (df in c(1, 2, 3, 4, 5, 10, 1e4, 1e5, 1.7e5))
  for (p in c(0.999, 0.5, 0.05, 1e-3, 1e-8, 1e-30)) {
    x <- qchisq(p, df, lower.tail = FALSE)
    row(x, df, pchisq(x, df, lower.tail = FALSE))
  }

cat("// F: {f, df1, df2, pf(f, df1, df2, lower.tail = FALSE)}\n")
for (df1 in c(1, 2, 5, 1e4))
  for (df2 in c(1, 3, 10, 1e5))
    for (p in c(0.5, 0.05, 1e-8, 1e-30)) {
      f <- qf(p, df1, df2, lower.tail = FALSE)
      row(f, df1, df2, pf(f, df1, df2, lower.tail = FALSE))
    }

cat("// t: {t, df, 2 * pt(t, df, lower.tail = FALSE), pt(t, df), pt(-t, df)}\n")
for (df in c(1, 2, 3, 4, 5, 7.5, 30, 1e4, 1e5))
  for (p in c(0.999, 0.5, 0.05, 1e-3, 1e-8, 1e-30)) {
    t <- qt(p / 2, df, lower.tail = FALSE)
    row(t, df, 2 * pt(t, df, lower.tail = FALSE), pt(t, df), pt(-t, df))
  }

cat("// critical t: {alpha, df, qt(alpha / 2, df, lower.tail = FALSE)}\n")
for (df in c(1, 2, 3, 4, 5, 10, 1e4, 1e5))
  for (a in c(0.2, 0.05, 0.01, 1e-3, 1e-4))
    row(a, df, qt(a / 2, df, lower.tail = FALSE))
cat("// critical t beyond 100: {alpha, df, qt(alpha / 2, df, lower.tail = FALSE)}\n")
for (c in list(c(1e-3, 1), c(1e-6, 1), c(1e-10, 1), c(1e-10, 2), c(1e-8, 3), c(1e-12, 4)))
  row(c[1], c[2], qt(c[1] / 2, c[2], lower.tail = FALSE))

cat("// studentized range: {q, k, df, ptukey(q, k, df)} (df where R's ptukey is accurate)\n")
for (df in c(20, 60, 1000, 30000))
  for (k in c(2, 3, 5, 10, 30))
    for (q in c(1, 2.5, 4, 6, 9))
      row(q, k, df, ptukey(q, k, df))

cat("// studentized range quantile: {p, k, df, qtukey(p, k, df)}\n")
for (df in c(20, 60, 1000, 30000))
  for (k in c(3, 10, 30))
    for (p in c(0.5, 0.95, 0.99))
      row(p, k, df, qtukey(p, k, df))

cat("// t at very large df: {t, df, pt(t, df), 2 * pt(-abs(t), df), qt(0.025, df, lower.tail = FALSE)}\n")
for (df in c(1e6, 1e7, 1e10, 1e300))
  for (t in c(-5, -2, 0.5, 3))
    row(t, df, pt(t, df), 2 * pt(-abs(t), df), qt(0.025, df, lower.tail = FALSE))
