# Times mice's predictive mean matching on the shape of
# multiple_imputation_bench: 10,000 rows x 10 correlated variables, 20 % of
# cells missing at random, m = 5, maxit = 10, donors = 5.
# Run: Rscript bench/r-mice.R   (needs r-cran-mice)
suppressMessages(library(mice))
set.seed(20261213)
n <- 10000
common <- rnorm(n)
d <- as.data.frame(sapply(1:10, function(j) 0.7 * common + rnorm(n)))
d[matrix(runif(n * 10) < 0.2, n, 10)] <- NA
times <- replicate(3, system.time(mice(d, m = 5, maxit = 10, method = "pmm", donors = 5, seed = 1,
                                       printFlag = FALSE))[["elapsed"]])
cat(sprintf("mice pmm, m = 5, maxit = 10: %.2f s (min of 3; all: %s)\n", min(times), paste(sprintf("%.2f", times), collapse = ", ")))
