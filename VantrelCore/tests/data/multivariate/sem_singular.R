# sem_singular.csv: 300 cases of v1 - v8 (three factors, rounded to 3
# decimals) and v9 = v1 + v2, written by R 4.2 (read back through its
# decimal text, so v9 is the sum up to rounding). Its sample covariance is
# singular: lavaan::cfa on it stops with "sample covariance matrix is not
# positive-definite"; rounding leaves its last Cholesky pivot just above 0.
#
# Run from this folder: Rscript sem_singular.R
set.seed(1)
n <- 300
f <- matrix(rnorm(3 * n), n)
v <- sapply(1:8, function(j) round(0.7 * f[, (j - 1) %/% 3 + 1] + rnorm(n, 0, 0.6), 3))
d <- data.frame(v)
names(d) <- paste0("v", 1:8)
d$v9 <- d$v1 + d$v2
write.csv(d, "sem_singular.csv", row.names = FALSE)
