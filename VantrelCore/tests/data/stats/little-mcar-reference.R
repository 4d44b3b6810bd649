# Reference figures for MissingDataAnalysisTests: Little's d2 statistic written
# out independently from its definition (available-case means; pairwise
# covariances around those means with divisor the pair count; per pattern
# m_P * d' Sigma_P^-1 d; df = sum of present counts - p; rows with no present
# variable take no part). Run: Rscript little-mcar-reference.R (R 4.2).
options(digits = 17)

little_d2 <- function(X) {
  p <- ncol(X)
  mu <- sapply(seq_len(p), function(j) { v <- X[!is.na(X[, j]), j]; if (length(v)) mean(v) else 0 })
  S <- matrix(0, p, p)
  for (j in 1:p) for (l in j:p) {
    both <- !is.na(X[, j]) & !is.na(X[, l])
    S[j, l] <- S[l, j] <- if (any(both)) sum((X[both, j] - mu[j]) * (X[both, l] - mu[l])) / sum(both) else 0
  }
  key <- apply(!is.na(X), 1, function(r) paste(as.integer(r), collapse = ""))
  d2 <- 0; df <- -p; np <- 0
  for (k in unique(key)) {
    o <- which(strsplit(k, "")[[1]] == "1")
    if (!length(o)) next
    rows <- X[key == k, o, drop = FALSE]
    d <- colMeans(rows) - mu[o]
    d2 <- d2 + nrow(rows) * drop(t(d) %*% solve(S[o, o, drop = FALSE]) %*% d)
    df <- df + length(o); np <- np + 1
  }
  c(statistic = d2, df = df, p = pchisq(d2, df, lower.tail = FALSE), patterns = np)
}

emit <- function(name, X) {
  cat("// ", name, "\n", sep = "")
  for (j in seq_len(ncol(X)))
    cat("col {", paste(ifelse(is.na(X[, j]), "N", as.character(X[, j])), collapse = ", "), "}\n")
  r <- little_d2(X)
  cat("statistic", formatC(r[["statistic"]], digits = 17, format = "g"), "df", r[["df"]],
      "p", formatC(r[["p"]], digits = 17, format = "g"), "patterns", r[["patterns"]], "\n")
}

# 1. The two-variable example: 14/3, df 2, p = exp(-7/3).
emit("two variables", cbind(c(1, 2, 3, 4, NA, 5), c(2, 1, 4, 3, 5, NA)))

# 2. Four correlated variables, 40 rows, about 15 % missing completely at random.
set.seed(21)
z <- rnorm(40)
X <- round(cbind(z + rnorm(40), z + rnorm(40), 0.5 * z + rnorm(40), rnorm(40)), 2)
X[matrix(runif(160) < 0.15, 40)] <- NA
emit("four variables MCAR", X)
# 2b. The same variables in units 1e7 times smaller: covariances near 1e-14,
# the statistic unchanged (only the statistic line is new).
r <- little_d2(X * 1e-7)
cat("// four variables MCAR times 1e-7\nstatistic", formatC(r[["statistic"]], digits = 17, format = "g"),
    "df", r[["df"]], "p", formatC(r[["p"]], digits = 17, format = "g"), "\n")

# 3. Three variables, 30 rows: the third missing when the first is large (not
# MCAR), one row with nothing present, and the last two rows missing in the
# second and third variables (shorter columns in the test).
set.seed(33)
X <- round(cbind(rnorm(30, 10, 2), rnorm(30, 5, 1), rnorm(30)), 2)
X[X[, 1] > 11.5, 3] <- NA
X[7, ] <- NA
X[29:30, 2:3] <- NA
emit("three variables MAR", X)

# 4. Pairwise covariances that are not positive definite: a negative statistic.
X <- cbind(c(NA, 3, 3, NA, 2, NA), c(NA, NA, 2, 2, NA, 3), c(NA, 1, 3, NA, 1, 1))
emit("negative statistic", X)
