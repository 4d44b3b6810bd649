# The ANOVA family with the outcome far from zero (UnitInvarianceTests.cpp),
# R 4.2 beside exact arithmetic:
#   /usr/bin/python3 outcome_offset_anova_exact.py DIR > DIR/exact.txt
#   Rscript outcome_offset_anova_reference.R DIR > outcome_offset_anova_reference.inc
#
# outcome_offset_anova_exact.py gives the exact figures on the stored
# doubles (hex floats) and writes the centred outcome y - shift, exact in
# double precision. Here R computes the same figures from the centred values
# (oneway.test with and without equal variances, the Brown-Forsythe F* by its
# formula, and the Type III tests of the 2 x 3 factorial as nested lm fits on
# sum-to-zero codes), checks them against the exact ones, and gives each p
# value at the exact F and degrees of freedom.
options(digits = 17)
dir <- commandArgs(trailingOnly = TRUE)[1]
exact <- readLines(file.path(dir, "exact.txt"))
hex <- function(x) sprintf("%a", x)
worst <- 0
agree <- function(r, e) worst <<- max(worst, abs(r - e) / abs(e))

cat("// n, shift; classic F, p; Welch F, df2, p; Brown-Forsythe F*, df2, p;\n")
cat("// factorial A, B, A:B: SS, F, p each; residual SS. Exact figures as hex floats.\n")
cat("const OffsetAnovaVariant kOffsetAnovaVariants[] = {\n")
for (line in exact) {
  parts <- strsplit(line, " ")[[1]]
  n <- as.integer(parts[1]); shift <- as.numeric(parts[2])
  e <- as.numeric(parts[3:14])
  d <- read.table(file.path(dir, sprintf("centred-%d-%.0f.txt", n, shift)), col.names = c("g", "a", "b", "y", "z"))
  d$g <- factor(d$g); d$a <- factor(d$a); d$b <- factor(d$b)
  k <- nlevels(d$g)
  classic <- oneway.test(y ~ g, d, var.equal = TRUE)
  welch <- oneway.test(y ~ g, d)
  sizes <- tapply(d$y, d$g, length); v <- tapply(d$y, d$g, var); m <- tapply(d$y, d$g, mean)
  D <- sum((1 - sizes / n) * v)
  bf <- c(sum(sizes * (m - mean(d$y))^2) / D, D^2 / sum(((1 - sizes / n) * v)^2 / (sizes - 1)))
  agree(classic$statistic, e[1]); agree(welch$statistic, e[2]); agree(welch$parameter[2], e[3])
  agree(bf[1], e[4]); agree(bf[2], e[5])
  X <- model.matrix(~ a * b, d, contrasts.arg = list(a = "contr.sum", b = "contr.sum"))
  full <- lm(d$z ~ X - 1)
  terms <- list(c(2), c(3, 4), c(5, 6))
  factorial <- c()
  for (t in seq_along(terms)) {
    test <- anova(lm(d$z ~ X[, -terms[[t]]] - 1), full)
    agree(test[2, "Sum of Sq"], e[4 + 2 * t]); agree(test[2, "F"], e[5 + 2 * t])
    p <- pf(e[5 + 2 * t], length(terms[[t]]), n - 6, lower.tail = FALSE)
    factorial <- c(factorial, hex(e[4 + 2 * t]), hex(e[5 + 2 * t]), hex(p))
  }
  agree(deviance(full), e[12])
  out <- c(hex(e[1]), hex(pf(e[1], k - 1, n - k, lower.tail = FALSE)),
           hex(e[2]), hex(e[3]), hex(pf(e[2], k - 1, e[3], lower.tail = FALSE)),
           hex(e[4]), hex(e[5]), hex(pf(e[4], k - 1, e[5], lower.tail = FALSE)))
  cat(sprintf("    {%d, %s, {%s}, {%s}, {%s}, {%s}, %s},\n", n, hex(shift), paste(out[1:2], collapse = ", "),
              paste(out[3:5], collapse = ", "), paste(out[6:8], collapse = ", "), paste(factorial, collapse = ", "),
              hex(e[12])))
}
cat("};\n")
cat(sprintf("// Largest relative gap between R on the centred values and the exact figures: %.1e\n", worst))
