# Seven 1-5 rating items of one scale, written as flat-and-sparse-items.csv:
# Q1-Q5 answered by all 400 cases, Qc answered 4 by every case, Qfew answered
# by only 20. The figures R gives for it are frozen into
# OrraStudio/tests/ui/QuantReliabilityScreenTests.cpp (R 4.2, psych):
#   Rscript flat-and-sparse-items.R
#
# psych::alpha deletes Qc, which has no variance, with a warning: its alpha is
# the scale's without Qc (the screen's alpha if deleted for Qc). The screen's
# alpha keeps Qc, by k / (k - 1) * (1 - sum of item variances / variance of
# the totals). With Qfew, listwise deletion keeps the 20 cases that answered
# it.
suppressMessages(library(psych))
options(digits = 15)
raw_alpha <- function(m) {
  k <- ncol(m)
  k / (k - 1) * (1 - sum(apply(m, 2, var)) / var(rowSums(m)))
}

set.seed(20271215)
n <- 400
f <- rnorm(n)
item <- function() pmin(5, pmax(1, round(3 + 0.8 * f + rnorm(n, 0, 1))))
d <- data.frame(Q1 = item(), Q2 = item(), Q3 = item(), Q4 = item(), Q5 = item(), Qc = rep(4, n), Qfew = item())
d$Qfew[sample(n, 380)] <- NA
write.csv(d, "flat-and-sparse-items.csv", row.names = FALSE, na = "")

d <- read.csv("flat-and-sparse-items.csv")
six <- d[, c("Q1", "Q2", "Q3", "Q4", "Q5", "Qc")]
cat("six items: alpha (formula)", raw_alpha(six), "\n")
a <- withCallingHandlers(psych::alpha(six, check.keys = FALSE), warning = function(w) {
  cat("psych warns:", conditionMessage(w), "\n")
  invokeRestart("muffleWarning")
})
cat("psych alpha, Qc deleted", a$total$raw_alpha, "\n")
cat("Qfew missing", sum(is.na(d$Qfew)), "of", nrow(d), "\n")
seven <- na.omit(d)
cat("seven items, listwise: cases", nrow(seven), "alpha (formula)", raw_alpha(seven), "\n")
