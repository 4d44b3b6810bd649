# Reference values for MultipleImputationTests.cpp: R 4.2 with mice 3.15.0.
# Writes the fixture mice_comparison_data.csv (2,000 rows x 4 variables, 20 %
# of cells missing completely at random) and, over repeated seeds, the pooled
# means and regression slopes of
#   mice(d, m = 20, maxit = 10, method = "pmm", donors = 5, seed = s)
# Run: Rscript mice_comparison_reference.R > mice_comparison_reference.inc
suppressMessages(library(mice))
num <- function(v) paste(sprintf("%.17g", v), collapse = ", ")

set.seed(20261213)
n <- 2000
x1 <- rnorm(n)
x2 <- 0.6 * x1 + rnorm(n, sd = 0.8)
x3 <- -0.4 * x1 + 0.3 * x2 + rnorm(n, sd = 0.9)
y <- 1 + 0.5 * x1 - 0.3 * x2 + 0.25 * x3 + rnorm(n, sd = 0.7)
full <- data.frame(y = y, x1 = x1, x2 = x2, x3 = x3)
d <- full
d[matrix(runif(n * 4) < 0.2, n, 4)] <- NA
write.csv(round(d, 6), "mice_comparison_data.csv", row.names = FALSE, na = "NA")
d <- read.csv("mice_comparison_data.csv")

seeds <- 1:10
summaries <- t(sapply(seeds, function(s) {
  imp <- mice(d, m = 20, maxit = 10, method = "pmm", donors = 5, seed = s, printFlag = FALSE)
  means <- sapply(names(d), function(v) {
    q <- sapply(1:20, function(i) mean(complete(imp, i)[[v]]))
    u <- sapply(1:20, function(i) var(complete(imp, i)[[v]]) / n)
    p <- pool.scalar(q, u, n = Inf)
    c(p$qbar, sqrt(p$t))
  })
  slopes <- summary(pool(with(imp, lm(y ~ x1 + x2 + x3))))
  c(means[1, ], means[2, ], slopes$estimate, slopes$std.error)
}))
cat(sprintf("// %d repetitions, seeds %s; per quantity the mean over repetitions and its standard deviation\n",
            length(seeds), paste(seeds, collapse = ", ")))
cat("// quantities: pooled means of y, x1, x2, x3; their pooled standard errors;\n")
cat("// pooled lm(y ~ x1 + x2 + x3) coefficients (intercept first); their pooled standard errors\n")
cat(sprintf("const int kMiceRepetitions = %d;\n", length(seeds)))
cat(sprintf("const std::vector<double> kMiceMean = {%s};\n", num(colMeans(summaries))))
cat(sprintf("const std::vector<double> kMiceSD = {%s};\n", num(apply(summaries, 2, sd))))
