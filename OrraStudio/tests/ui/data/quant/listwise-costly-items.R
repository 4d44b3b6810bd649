# Seven 1-5 rating items of one scale, written as listwise-costly-items.csv:
# Q1-Q5 answered by all 400 cases, Qh1 and Qh2 each missing in 160 of them
# (different cases), so listwise deletion keeps 80 although neither item
# alone leaves out half. What R gives for it is frozen into
# OrraStudio/tests/ui/QuantReliabilityScreenTests.cpp (R 4.2):
#   Rscript listwise-costly-items.R
#
# Alpha by its formula, k / (k - 1) * (1 - sum of item variances / variance
# of the totals), on the complete cases (na.omit), as psych::alpha on them.
options(digits = 15)
raw_alpha <- function(m) {
  k <- ncol(m)
  k / (k - 1) * (1 - sum(apply(m, 2, var)) / var(rowSums(m)))
}

set.seed(20271216)
n <- 400
f <- rnorm(n)
item <- function() pmin(5, pmax(1, round(3 + 0.8 * f + rnorm(n, 0, 1))))
d <- data.frame(Q1 = item(), Q2 = item(), Q3 = item(), Q4 = item(), Q5 = item(), Qh1 = item(), Qh2 = item())
gaps <- sample(n, 320)
d$Qh1[gaps[1:160]] <- NA
d$Qh2[gaps[161:320]] <- NA
write.csv(d, "listwise-costly-items.csv", row.names = FALSE, na = "")

d <- read.csv("listwise-costly-items.csv")
cat("missing: Qh1", sum(is.na(d$Qh1)), "Qh2", sum(is.na(d$Qh2)), "of", nrow(d), "\n")
complete <- na.omit(d)
cat("listwise: cases", nrow(complete), "alpha (formula)", raw_alpha(complete), "\n")
