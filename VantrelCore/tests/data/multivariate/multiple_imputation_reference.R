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
