# Regenerates linear_algebra_reference.txt (R 4.2.2):
#   Rscript linear_algebra_reference.R > linear_algebra_reference.txt
#
# Line format: a "case <kind> <seed> <dims...>" line opens a case; each
# following line is "<name> <values...>" with matrices flattened row-major;
# "end" closes the case. Values are printed with 17 significant digits.
#   solve: A (n x n, random normal plus n on the diagonal), inverse = solve(A)
#   qr:    X (rows x cols), y, gram = crossprod(X), coef = qr.coef(qr(X), y),
#          R = qr.R(qr(X)), cov = chol2inv(qr.R(qr(X)))
#   eigen: S = (B + t(B)) / 2, values and vectors (columns, flattened one
#          column after the other) of eigen(S, symmetric = TRUE), as R
#          returns them (sign not normalised)
num <- function(v) paste(sprintf("%.17g", v), collapse = " ")
rowmajor <- function(m) as.vector(t(m))
emit <- function(name, v) cat(name, " ", num(v), "\n", sep = "")

for (params in list(c(1, 3), c(2, 5), c(3, 8))) {
  set.seed(params[1]); n <- params[2]
  A <- matrix(rnorm(n * n), n) + diag(n, n)
  cat("case solve", params[1], n, "\n")
  emit("A", rowmajor(A))
  emit("inverse", rowmajor(solve(A)))
  cat("end\n")
}

for (params in list(c(11, 10, 3), c(12, 50, 5), c(13, 200, 8))) {
  set.seed(params[1]); m <- params[2]; p <- params[3]
  X <- matrix(rnorm(m * p, mean = 1, sd = 2), m)
  y <- rnorm(m)
  q <- qr(X)
  stopifnot(q$rank == p, all(q$pivot == seq_len(p)))
  cat("case qr", params[1], m, p, "\n")
  emit("X", rowmajor(X))
  emit("y", y)
  emit("gram", rowmajor(crossprod(X)))
  emit("coef", qr.coef(q, y))
  emit("R", rowmajor(qr.R(q)))
  emit("cov", rowmajor(chol2inv(qr.R(q))))
  cat("end\n")
}

for (params in list(c(21, 2), c(22, 4), c(23, 6), c(24, 10))) {
  set.seed(params[1]); n <- params[2]
  B <- matrix(rnorm(n * n), n)
  S <- (B + t(B)) / 2
  e <- eigen(S, symmetric = TRUE)
  cat("case eigen", params[1], n, "\n")
  emit("S", rowmajor(S))
  emit("values", e$values)
  emit("vectors", as.vector(e$vectors))
  cat("end\n")
}
