# Reference values for CanonicalCorrelationTests.cpp and
# DiscriminantAnalysisTests.cpp: R 4.2 (stats) with MASS 7.3-58.2.
# Run: Rscript canonical_discriminant_reference.R > canonical_discriminant_reference.inc
suppressMessages(library(MASS))
num <- function(v) paste(sprintf("%.17g", v), collapse = ", ")
# Column k negated when its first X entry above 1e-12 in magnitude is negative.
signRule <- function(a, b) {
  for (k in seq_len(ncol(a))) {
    lead <- a[abs(a[, k]) > 1e-12, k]
    if (length(lead) > 0 && lead[1] < 0) { a[, k] <- -a[, k]; b[, k] <- -b[, k] }
  }
  list(a = a, b = b)
}

cat("struct CanonicalReference { const char* name; std::vector<double> cor, xcoef, ycoef, wilks, chisq, df, p; };\n")
cat("// cancor(x, y): cor; xcoef and ycoef (first m columns, row-major) times sqrt(n - 1) after the sign rule;\n")
cat("// Wilks' lambda, Bartlett's chi-square -(n - 1 - (p + q + 1)/2) log(lambda), df (p - k)(q - k), pchisq upper tail\n")
cat("const std::vector<CanonicalReference> kCanonicalReference = {\n")
canon <- function(name, x, y) {
  n <- nrow(x); p <- ncol(x); q <- ncol(y); m <- min(p, q)
  cc <- cancor(x, y)
  s <- signRule(cc$xcoef[, 1:m, drop = FALSE] * sqrt(n - 1), cc$ycoef[, 1:m, drop = FALSE] * sqrt(n - 1))
  rho2 <- cc$cor^2
  wilks <- sapply(1:m, function(k) prod(1 - rho2[k:m]))
  chisq <- -(n - 1 - (p + q + 1) / 2) * log(wilks)
  df <- (p - 1:m + 1) * (q - 1:m + 1)
  cat(sprintf("    {\"%s\", {%s}, {%s}, {%s}, {%s}, {%s}, {%s}, {%s}},\n", name, num(cc$cor), num(t(s$a)), num(t(s$b)),
              num(wilks), num(chisq), num(df), num(pchisq(chisq, df, lower.tail = FALSE))))
}
L <- LifeCycleSavings
canon("savings", as.matrix(L[, c("pop15", "pop75")]), as.matrix(L[, c("sr", "dpi", "ddpi")]))
canon("savings swapped", as.matrix(L[, c("sr", "dpi", "ddpi")]), as.matrix(L[, c("pop15", "pop75")]))
cat("};\n")
cat(sprintf("const std::vector<std::vector<double>> kSavings = {{%s}, {%s}, {%s}, {%s}, {%s}};\n",
            num(L$pop15), num(L$pop75), num(L$sr), num(L$dpi), num(L$ddpi)))

cat("struct DiscriminantReference { const char* name; std::vector<std::int64_t> rows; std::vector<std::int64_t> predictors;\n")
cat("    std::vector<double> scaling, eigenvalues, standardized, centroids; double accuracy; };\n")
cat("// MASS::lda(x, g): scaling (row-major, largest-magnitude entry of each column positive), svd^2 (g - 1)/(n - g),\n")
cat("// scaling times the pooled within-group sd, group means %*% scaling, mean(predict(fit)$class == g);\n")
cat("// rows and predictors 0-based into iris\n")
cat("const std::vector<DiscriminantReference> kDiscriminantReference = {\n")
disc <- function(name, rows, predictors) {
  x <- as.matrix(iris[rows, predictors, drop = FALSE]); g <- droplevels(iris$Species[rows])
  n <- nrow(x); k <- nlevels(g)
  fit <- lda(x, g)
  a <- fit$scaling
  for (j in seq_len(ncol(a))) if (a[which.max(abs(a[, j])), j] < 0) a[, j] <- -a[, j]
  w <- Reduce(`+`, lapply(levels(g), function(l) { d <- scale(x[g == l, , drop = FALSE], scale = FALSE); t(d) %*% d })) / (n - k)
  means <- t(sapply(levels(g), function(l) colMeans(x[g == l, , drop = FALSE])))
  cat(sprintf("    {\"%s\", {%s}, {%s}, {%s}, {%s}, {%s}, {%s}, %s},\n", name, paste(rows - 1, collapse = ", "),
              paste(predictors - 1, collapse = ", "), num(t(a)), num(fit$svd^2 * (k - 1) / (n - k)),
              num(t(a * sqrt(diag(w)))), num(t(means %*% a)), num(mean(predict(fit)$class == g))))
}
disc("iris", 1:150, 1:4)
disc("iris unequal sepals", c(1:50, 51:80, 101:150), 1:2)
cat("};\n")
