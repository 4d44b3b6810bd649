# The counts and figures of LeftOutCellsScreenTests: the eight-row study of
# each kind of cell, read as text, x read as numbers as R reads a number
# column (as.numeric: a missing-value marker is NA, text that is no number is
# NA with a warning, "+Inf" and "-Inf" are infinite); complete.cases over the
# number columns x, y and z, the infinite as NA. Rscript left-out-cells.R
markers <- c("", "#n/a", ".", "-", "--", "blank", "missing", "n.a.", "na", "nan", "n/a", "nil",
             "no response", "not answered", "not applicable", "not available", "null")
kinds <- c("refused", "k.A.", "#DIV/0!", "2,5", "+Inf", "-Inf", "NaN")
group <- c("A", "A", "A", "A", "B", "B", "B", "B")
y <- c(4, 5, 3, 4, 2, 3, 2, 3)
z <- c(5, 5, 4, 4, 3, 3, 2, 2)
for (kind in kinds) {
  cells <- c("7", "8", kind, "8", "5", "6", "6", "5")
  missing <- tolower(trimws(cells)) %in% markers
  x <- suppressWarnings(as.numeric(ifelse(missing, NA, cells)))
  finite <- ifelse(is.finite(x), x, NA)
  cat(sprintf("%-8s valid n %d missing %d infinite %d not numbers %d complete.cases %d\n", kind,
      sum(!is.na(finite)), sum(missing), sum(is.infinite(x)), sum(is.na(x) & !missing),
      sum(complete.cases(cbind(finite, y, z)))))
}
# The same figures for every kind, its cell left out.
finite <- c(7, 8, NA, 8, 5, 6, 6, 5)
cat(sprintf("x: M = %.2f, SD = %.2f, n = %d\n", mean(finite, na.rm = TRUE), sd(finite, na.rm = TRUE),
    sum(!is.na(finite))))
for (g in c("A", "B")) {
  v <- finite[group == g & !is.na(finite)]
  cat(sprintf("%s: M = %.2f, SD = %.2f, n = %d\n", g, mean(v), sd(v), length(v)))
}
