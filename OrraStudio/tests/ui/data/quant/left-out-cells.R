# The counts of LeftOutCellsScreenTests: the ten-row survey of each kind of
# cell, read as text, q1 read as numbers as R reads a number column
# (as.numeric: a missing-value marker is NA, text that is no number is NA
# with a warning, "Inf" is infinite). Rscript left-out-cells.R
markers <- c("", "#n/a", ".", "-", "--", "blank", "missing", "n.a.", "na", "nan", "n/a", "nil",
             "no response", "not answered", "not applicable", "not available", "null")
kinds <- list(
  "text cells" = c("refused", "<1", "good"),
  "decimal comma" = c("2,5", "4", "good"),
  "stray number in a text column" = c("4", "4", "10"),
  "infinite value" = c("Inf", "4", "good"),
  "missing value" = c("NA", "4", "good"))
for (kind in names(kinds)) {
  k <- kinds[[kind]]
  q1 <- c("4", "5", "3", k[1], "2", k[2], "5", "3", "4", "2")
  q2 <- c(3, 4, 3, 4, 2, 5, 4, 3, 4, 3)
  q3 <- c(4, 5, 2, 4, 3, 4, 5, 3, 5, 2)
  missing <- tolower(trimws(q1)) %in% markers
  x <- suppressWarnings(as.numeric(ifelse(missing, NA, q1)))
  notNumbers <- sum(is.na(x) & !missing)
  finite <- ifelse(is.finite(x), x, NA)
  m <- cbind(finite, q2, q3)
  cat(kind, ": valid n", sum(!is.na(finite)), "missing", sum(missing), "infinite", sum(is.infinite(x)),
      "not numbers", notNumbers, "complete.cases", sum(complete.cases(m)), "\n")
}
