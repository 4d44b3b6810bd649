# Regenerates the reference numbers frozen into RankStatisticsTests.cpp and
# CorrelationTests.cpp.  Run: Rscript rank_and_correlation_reference.R
# (R 4.2; base R only).
options(digits = 17)
show <- function(label, v) cat(label, ":", format(v, digits = 17), "\n")

a <- c(4.49, 6.02, 4.55, 4.37, 3.14, 4.57, 7.22, 5.85, 7.07)
b <- c(6.5, 6.79, 6.37, 2.67, 7.71, 7.01, 7.0, 2.62, 2.51, 4.22, 5.06, 6.61)
c1 <- c(-0.046, 0.521, -0.642, 0.309, 0.394, -0.661, 1.718, 0.557, 1.197, -0.62, -0.74, -0.344, -0.106, 0.632, 0.248)
d1 <- c(-0.097, -1.729, 0.541, 2.156, 0.349, 1.797, 1.117, -0.995, -0.591, 2.198, -2.103, -0.284, -0.718, -1.191, 0.472)
tx <- c(1, 2, 2, 3, 5)
ty <- c(2, 3, 4, 4, 6, 7)

mw <- function(label, x, y) {
  w <- wilcox.test(x, y, exact = FALSE, correct = FALSE)
  n1 <- length(x); n2 <- length(y)
  # z with the tie-corrected variance, as wilcox.test computes it internally
  t <- table(c(x, y))
  v <- n1 * n2 / 12 * ((n1 + n2 + 1) - sum(t^3 - t) / ((n1 + n2) * (n1 + n2 - 1)))
  z <- (w$statistic - n1 * n2 / 2) / sqrt(v)
  show(paste(label, "U1"), unname(w$statistic))
  show(paste(label, "z"), unname(z))
  show(paste(label, "p"), w$p.value)
}
mw("mw a,b", a, b)
mw("mw b,a", b, a)
mw("mw tied", tx, ty)

sr <- function(label, before, after) {
  w <- wilcox.test(after, before, paired = TRUE, exact = FALSE, correct = FALSE)
  d <- after - before; n <- sum(d != 0)
  z <- (w$statistic - n * (n + 1) / 4) / sqrt(n * (n + 1) * (2 * n + 1) / 24)
  show(paste(label, "V"), unname(w$statistic))
  show(paste(label, "z"), unname(z))
  show(paste(label, "p"), w$p.value)
}
sr("sr c,d", c1, d1)
sr("sr with zero", c(c1, 1), c(d1, 1))

fr <- rbind(c(13.9, 3.9, 5.6, 10.7), c(14.3, 11.7, 4.3, 2.4), c(11.1, 7.8, 6.6, 12.9),
            c(13.3, 10.5, 10.7, 11.3), c(5.3, 13.8, 12.9, 11.6), c(4.1, 8.1, 12.5, 4.6),
            c(9.4, 13.1, 6.1, 14.8), c(11.7, 9.5, 11.0, 11.9))
f <- friedman.test(fr)
show("friedman chi2", unname(f$statistic))
show("friedman p", f$p.value)

x <- c(51.2, 61.5, 43.4, 45.9, 60.4, 50.3, 41.2, 59.5, 64.7, 45.6, 36.2, 48.7, 48.5, 47.0, 64.0, 39.7, 62.6, 37.3, 42.1, 56.3)
y <- c(37.5, 42.1, 28.1, 28.4, 37.2, 33.6, 23.7, 37.4, 42.3, 27.4, 26.3, 32.6, 41.2, 30.1, 35.8, 21.6, 37.5, 27.9, 23.2, 36.1)
z1 <- c(24.5, 5.6, 7.4, 15.0, 20.1, 16.3, 10.2, 21.1, 20.8, 11.1, 23.0, 16.4, 11.8, 13.6, 18.1, 11.6, 5.1, 8.8, 17.7, 11.0)
z2 <- c(-0.09, 1.53, 1.05, -0.29, 2.75, -1.15, 0.91, -0.27, 0.13, 0.71, 0.22, 0.64, -1.53, -1.51, 0.61, -0.96, -1.03, -1.47, 1.27, 0.75)

ct <- function(label, u, v, method) {
  r <- cor.test(u, v, method = method, exact = FALSE)
  show(paste(label, "r"), unname(r$estimate))
  show(paste(label, "p"), r$p.value)
}
ct("pearson x,y", x, y, "pearson")
ct("pearson c,d", c1, d1, "pearson")
ct("spearman x,y (tied y)", x, y, "spearman")
ct("spearman c,d", c1, d1, "spearman")
ct("kendall c,d", c1, d1, "kendall")
ct("kendall x,z1", x, z1, "kendall")

# Kendall on tied data: R's tau-b, and p by hand with the untied variance of S.
kendall_hand <- function(label, u, v) {
  n <- length(u); S <- 0
  for (i in 1:(n - 1)) for (j in (i + 1):n) S <- S + sign(u[i] - u[j]) * sign(v[i] - v[j])
  z <- abs(3 * S) / sqrt(n * (n - 1) * (2 * n + 5) / 2)
  show(paste(label, "tau"), unname(cor(u, v, method = "kendall")))
  show(paste(label, "S"), S)
  show(paste(label, "p untied variance"), 2 * pnorm(-z))
}
kendall_hand("kendall x,y (tied y)", x, y)
kendall_hand("kendall tx,ty[1:5]", tx, ty[1:5])

# Partial correlation by residuals; p on m - k - 2 degrees of freedom.
partial <- function(label, u, v, covs) {
  ok <- complete.cases(cbind(u, v, covs))
  u <- u[ok]; v <- v[ok]; covs <- as.matrix(covs)[ok, , drop = FALSE]
  r <- cor(resid(lm(u ~ covs)), resid(lm(v ~ covs)))
  df <- sum(ok) - ncol(covs) - 2
  t <- r * sqrt(df / (1 - r^2))
  show(paste(label, "r"), r); show(paste(label, "m"), sum(ok)); show(paste(label, "p"), 2 * pt(-abs(t), df))
}
partial("partial x,y|z1", x, y, cbind(z1))
partial("partial x,y|z1,z2", x, y, cbind(z1, z2))
xm <- x; xm[3] <- NA; ym <- y; ym[7] <- NA; z2m <- z2; z2m[12] <- NA
partial("partial missing x,y|z1,z2", xm, ym, cbind(z1, z2m))

reg <- function(label, u, v) {
  m <- lm(v ~ u)
  show(paste(label, "intercept, slope"), unname(coef(m)))
  show(paste(label, "r2"), summary(m)$r.squared)
}
reg("lm y~x", x, y)
# Unequal lengths: the line of the paired positions (y has 20 values, x the first 14).
reg("lm y[1:14]~x[1:14]", x[1:14], y[1:14])
