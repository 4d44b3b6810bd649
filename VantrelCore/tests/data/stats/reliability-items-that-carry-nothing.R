# Reference figures for the reliability cautions that name items
# (ReliabilityAnalyzerTests.cpp), R 4.2 with psych:
#   Rscript reliability-items-that-carry-nothing.R
#
# psych::alpha deletes an item without variance (with a warning naming it),
# so its alpha is the scale's without that item: the engine's alpha if
# deleted. The engine keeps alpha by its formula on all items,
# k / (k - 1) * (1 - sum of item variances / variance of the totals), which
# the constant item lowers. Under listwise deletion an item missing in most
# rows leaves only the rows that have it: psych::alpha(na.omit(d)).
suppressMessages(library(psych))
options(digits = 15)
raw_alpha <- function(m) {
  k <- ncol(m)
  k / (k - 1) * (1 - sum(apply(m, 2, var)) / var(rowSums(m)))
}

d <- data.frame(
  Q1 = c(1, 2, 3, 4, 5, 2, 3, 4, 5, 1, 3, 4),
  Q2 = c(2, 2, 3, 5, 4, 1, 3, 5, 5, 2, 2, 4),
  Q3 = c(1, 3, 2, 4, 5, 2, 4, 4, 4, 1, 3, 3),
  Q4 = c(2, 1, 3, 3, 5, 3, 3, 5, 4, 2, 4, 5),
  Qc = rep(3, 12))
cat("alpha with Qc (formula)", raw_alpha(d), "\n")
a <- withCallingHandlers(psych::alpha(d, check.keys = FALSE),
                         warning = function(w) { cat("psych warns:", conditionMessage(w), "\n"); invokeRestart("muffleWarning") })
cat("psych alpha (Qc deleted)", a$total$raw_alpha, "\n")

sparse <- d[, 1:4]
sparse$Qfew <- c(2, NA, NA, 4, NA, NA, 3, NA, 5, NA, NA, 4)
cat("Qfew missing", sum(is.na(sparse$Qfew)), "of", nrow(sparse), "\n")
listwise <- suppressMessages(suppressWarnings(psych::alpha(na.omit(sparse), check.keys = FALSE)))
cat("psych alpha listwise", listwise$total$raw_alpha, "\n")
