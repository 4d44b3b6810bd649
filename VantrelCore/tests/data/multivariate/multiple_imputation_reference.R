# Reference values for MultipleImputationTests.cpp: R 4.2 with mice 3.15.0.
# Run: Rscript multiple_imputation_reference.R > multiple_imputation_reference.inc
suppressMessages(library(mice))
num <- function(v) paste(sprintf("%.17g", v), collapse = ", ")

# Rubin's rules: mice::pool.scalar(Q, U, n = Inf) for three sets of estimates.
pools <- list(
  list(Q = c(1.2, 1.5, 0.9, 1.1, 1.4), U = c(0.04, 0.05, 0.045, 0.038, 0.052)),
  list(Q = c(-3.25, -3.1, -3.4), U = c(0.3, 0.28, 0.35)),
  list(Q = c(10, 10.0001, 9.9999, 10.00005), U = c(0.5, 0.5, 0.5, 0.5))
)
cat("// mice::pool.scalar(Q, U, n = Inf): Q, U, qbar, ubar, b, t, df; half = qt(0.975, df) * sqrt(t)\n")
cat("struct PoolReference { std::vector<double> q, u; double qbar, ubar, b, t, df, half; };\n")
cat("const std::vector<PoolReference> kPoolReference = {\n")
for (p in pools) {
  s <- pool.scalar(p$Q, p$U, n = Inf)
  cat(sprintf("    {{%s}, {%s}, %s, %s, %s, %s, %s, %s},\n", num(p$Q), num(p$U), num(s$qbar), num(s$ubar),
              num(s$b), num(s$t), num(s$df), num(qt(0.975, s$df) * sqrt(s$t))))
}
cat("};\n")

# Single fills on one small table (NA = missing).
d <- data.frame(
  a = c(2, NA, 4, 5, NA, 7, 3, 6, 8, 1),
  b = c(1.5, 2.5, NA, 4, 5.5, 6, 2, NA, 7.5, 1),
  c = c(10, 12, 11, NA, 15, 14, 11, 13, 16, 9)
)
fillMean <- sapply(d, function(x) { x[is.na(x)] <- mean(x, na.rm = TRUE); x })
fillMedian <- sapply(d, function(x) { x[is.na(x)] <- median(x, na.rm = TRUE); x })
# Regression fill: each incomplete variable in turn from lm on the complete
# rows, predicted from the current fills (mean fills, regression fills of
# earlier variables).
fillReg <- fillMean
complete <- d[complete.cases(d), ]
for (v in names(d)) {
  miss <- which(is.na(d[[v]]))
  if (length(miss) == 0) next
  fit <- lm(reformulate(setdiff(names(d), v), v), data = complete)
  newdata <- as.data.frame(fillReg)[miss, setdiff(names(d), v), drop = FALSE]
  fillReg[miss, v] <- predict(fit, newdata)
}
cat("// column means, medians and lm() predictions filled in, column by column\n")
cat(sprintf("const std::vector<double> kMeanFill = {%s};\n", num(fillMean)))
cat(sprintf("const std::vector<double> kMedianFill = {%s};\n", num(fillMedian)))
cat(sprintf("const std::vector<double> kRegressionFill = {%s};\n", num(fillReg)))

# Pooled correlation: pool.scalar(atanh(r), 1 / (n - 3)), back through tanh,
# over three completed datasets of 12 rows.
x <- c(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12)
ys <- list(
  c(2.1, 2.9, 4.2, 4.8, 6.3, 5.9, 7.4, 8.8, 8.1, 10.5, 11.2, 11.9),
  c(2.4, 2.6, 4.0, 5.1, 6.0, 6.2, 7.1, 8.5, 8.6, 10.1, 11.5, 12.3),
  c(1.8, 3.3, 3.9, 4.5, 6.6, 5.5, 7.8, 8.2, 8.9, 10.9, 10.8, 12.0)
)
z <- sapply(ys, function(y) atanh(cor(x, y)))
s <- pool.scalar(z, rep(1 / (length(x) - 3), 3), n = Inf)
half <- qt(0.975, s$df) * sqrt(s$t)
cat("// tanh of pool.scalar(atanh(r), 1 / (n - 3)) and of its 95% interval; lambda = (1 + 1/m) b / t\n")
cat(sprintf("const std::vector<double> kCorrelationX = {%s};\n", num(x)))
cat(sprintf("const std::vector<std::vector<double>> kCorrelationY = {{%s}, {%s}, {%s}};\n", num(ys[[1]]), num(ys[[2]]), num(ys[[3]])))
cat(sprintf("const double kPooledR = %s, kPooledRLower = %s, kPooledRUpper = %s, kPooledRLambda = %s;\n",
            num(tanh(s$qbar)), num(tanh(s$qbar - half)), num(tanh(s$qbar + half)), num((1 + 1/3) * s$b / s$t)))

# Pooled regression: per-coefficient pool.scalar(coef, se^2, n = Inf) of
# lm(y ~ x1 + x2) over three completed datasets of 12 rows (columns y, x1, x2).
x1 <- c(1.2, 2.3, 3.1, 4.8, 5.0, 6.7, 7.2, 8.9, 9.4, 10.1, 11.6, 12.3)
x2 <- c(0.5, 0.1, 0.9, 0.4, 1.3, 0.8, 1.7, 1.1, 1.9, 1.6, 2.4, 2.0)
yr <- list(
  c(3.1, 4.0, 6.2, 7.1, 9.4, 9.8, 12.5, 13.0, 15.2, 15.1, 18.4, 18.0),
  c(2.8, 4.3, 6.0, 7.5, 9.1, 10.2, 12.1, 13.4, 15.6, 14.8, 18.9, 17.6),
  c(3.4, 3.7, 6.5, 6.9, 9.8, 9.5, 12.9, 12.6, 15.0, 15.5, 18.1, 18.3)
)
fits <- lapply(yr, function(y) summary(lm(y ~ x1 + x2))$coefficients)
cat("// pool.scalar over lm(y ~ x1 + x2): estimate, sqrt(t), t value, p = 2 pt(-|t|, df), 95% interval, lambda, df\n")
cat(sprintf("const std::vector<double> kRegressionX1 = {%s};\nconst std::vector<double> kRegressionX2 = {%s};\n", num(x1), num(x2)))
cat(sprintf("const std::vector<std::vector<double>> kRegressionY = {{%s}, {%s}, {%s}};\n", num(yr[[1]]), num(yr[[2]]), num(yr[[3]])))
cat("const std::vector<std::vector<double>> kPooledRegression = {\n")
for (k in 1:3) {
  s <- pool.scalar(sapply(fits, function(f) f[k, 1]), sapply(fits, function(f) f[k, 2]^2), n = Inf)
  se <- sqrt(s$t); tv <- s$qbar / se; half <- qt(0.975, s$df) * se
  cat(sprintf("    {%s},\n", num(c(s$qbar, se, tv, 2 * pt(-abs(tv), s$df), s$qbar - half, s$qbar + half,
                                     (1 + 1/3) * s$b / s$t, s$df))))
}
cat("};\n")
