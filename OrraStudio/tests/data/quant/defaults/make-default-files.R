# Files on which the comparison's defaults once paired a variable with
# itself, as R writes them (ComparisonDefaultsTests.cpp), R 4.2 with psych:
#   Rscript make-default-files.R
# The other writers' files come from make-default-files.py.
#
# bfi-agreeableness.csv: psych::bfi's five agreeableness items, complete
# cases, items only (every column both an outcome and a grouping candidate).
# single-x.csv: one column of three values, the only outcome and the only
# grouping candidate.
d <- na.omit(psych::bfi[, c("A1", "A2", "A3", "A4", "A5")])
write.csv(d[1:60, ], "bfi-agreeableness.csv", row.names = FALSE)
set.seed(20271230)
write.csv(data.frame(x = sample(2:4, 12, replace = TRUE)), "single-x.csv", row.names = FALSE)
