# Repeated-measures pairs through the paired t-test's rule (PivotedSumsTests.cpp,
# RepeatedMeasuresPairsFollowThePairedTTest), R 4.2: Rscript rm_pairwise_reference.R
# Every pair prints "data are essentially constant": the engine gives those rows no t.
c1 <- c(1.1, 2.7, 3.3, 4.9, 5.2, 6.4, 7.7, 8.05)
print(tryCatch(t.test(c1, c1 + 0.3, paired = TRUE)$statistic, error = function(e) conditionMessage(e)))
print(tryCatch(t.test(c1, c1 + 0.5, paired = TRUE)$statistic, error = function(e) conditionMessage(e)))
print(tryCatch(t.test(c1 + 0.3, c1 + 0.5, paired = TRUE)$statistic, error = function(e) conditionMessage(e)))
