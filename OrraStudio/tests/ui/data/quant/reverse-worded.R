# A scale of eight Likert items (1-5) with two reverse-worded ones, Q3r and
# Q6r, written as reverse-worded.csv, and the figures psych::alpha gives for
# it, frozen into OrraStudio/tests/ui/QuantReliabilityScreenTests.cpp
# (R 4.2, psych 2.2.9):
#   Rscript reverse-worded.R
suppressMessages(library(psych))
options(digits = 15)

set.seed(20270223)
n <- 200
f <- rnorm(n)
item <- function() pmin(5, pmax(1, round(3 + 0.9 * f + rnorm(n, 0, 0.9))))
d <- data.frame(Q1 = item(), Q2 = item(), Q3r = 6 - item(), Q4 = item(), Q5 = item(), Q6r = 6 - item(),
                Q7 = item(), Q8 = item())
write.csv(d, "reverse-worded.csv", row.names = FALSE)

d <- read.csv("reverse-worded.csv")
a <- suppressWarnings(psych::alpha(d, check.keys = FALSE))
cat("alpha", a$total$raw_alpha, "average_r", a$total$average_r, "\n")
cat("r.drop", a$item.stats$r.drop, "\n")
cat("alpha.drop", a$alpha.drop$raw_alpha, "\n")
# psych's own warning names the items to reverse.
keys <- rownames(a$item.stats)[a$item.stats$r.drop < 0]
cat("negative r.drop", keys, "\n")
reversed <- psych::alpha(d, keys = keys)
cat("reversed alpha", reversed$total$raw_alpha, "\n")
