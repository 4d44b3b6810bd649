# Regenerates symmetric_eigen_reference.txt (R 4.2.2):
#   Rscript symmetric_eigen_reference.R > symmetric_eigen_reference.txt
#
# Matrices the test builds from the same formula, so only the results are
# stored: S[i, j] = 1 / (1 + |i - j|), plus (i + 1) / n on the diagonal
# (0-based i, j), symmetric with distinct eigenvalues. Same line format as
# linear_algebra_reference.txt: "case toeplitz 0 <n>", then the values of
# eigen(S, symmetric = TRUE) (descending), the 1-based indices of the vectors
# kept, and those vectors one after the other, as R returns them (sign not
# normalised).
num <- function(v) paste(sprintf("%.17g", v), collapse = " ")
emit <- function(name, v) cat(name, " ", num(v), "\n", sep = "")

for (n in c(60, 100, 400)) {
  i <- 0:(n - 1)
  S <- 1 / (1 + abs(outer(i, i, "-"))) + diag((i + 1) / n)
  e <- eigen(S, symmetric = TRUE)
  kept <- c(1, 2, n / 2, n)
  cat("case toeplitz 0", n, "\n")
  emit("values", e$values)
  emit("kept", kept)
  emit("vectors", as.vector(e$vectors[, kept]))
  cat("end\n")
}
