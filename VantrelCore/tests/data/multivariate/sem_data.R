# Writes sem_data.csv, the dataset of the structural equation model tests:
# 300 cases of two correlated factors with three indicators each (x1 - x6, on
# different scales), two correlated predictors w1, w2 and a chain of outcomes
# y1 (on w1, w2) and y2 (on y1 and w1). Values rounded to three decimals, so
# the file is the data exactly.
#
# Run from this folder: Rscript sem_data.R
set.seed(20261214)
n <- 300
f1 <- rnorm(n)
f2 <- 0.45 * f1 + sqrt(1 - 0.45^2) * rnorm(n)
x1 <- 0.80 * f1 + 0.60 * rnorm(n)
x2 <- 0.70 * f1 + 0.71 * rnorm(n)
x3 <- 0.60 * f1 + 0.80 * rnorm(n)
x4 <- 10 * (0.75 * f2 + 0.66 * rnorm(n))
x5 <- 0.65 * f2 + 0.76 * rnorm(n)
x6 <- 2 * (0.55 * f2 + 0.84 * rnorm(n))
w1 <- rnorm(n)
w2 <- 0.3 * w1 + sqrt(1 - 0.09) * rnorm(n)
y1 <- 0.4 * w1 + 0.3 * w2 + 0.8 * rnorm(n)
y2 <- 0.5 * y1 + 0.25 * w1 + 0.8 * rnorm(n)
d <- round(data.frame(x1, x2, x3, x4, x5, x6, w1, w2, y1, y2), 3)
write.csv(d, "sem_data.csv", row.names = FALSE, quote = FALSE)
