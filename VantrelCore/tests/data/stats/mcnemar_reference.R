# Reference values for McNemarTestsTests.cpp: R 4.2 mcnemar.test and binom.test.
# Run: Rscript mcnemar_reference.R > mcnemar_reference.inc
num <- function(v) paste(sprintf("%.17g", v), collapse = ", ")

cells <- list(
  c(10, 5, 1, 10), c(0, 20, 5, 0), c(3, 7, 7, 2), c(12, 0, 9, 4), c(1, 1, 0, 1),
  c(40, 13, 27, 20), c(0, 1, 0, 0), c(6, 24, 0, 6), c(25, 31, 19, 25), c(2, 60, 58, 3),
  c(0, 400, 600, 0), c(0, 480, 520, 0), c(9, 499, 501, 9), c(0, 130, 870, 0),
  c(0, 498000, 502000, 0), c(0, 499500, 500500, 0), c(0, 497500, 502500, 0)
)
cat("// {a, b, c, d, mcnemar.test(matrix(c(a, c, b, d), 2)) statistic and p,\n")
cat("//  binom.test(min(b, c), b + c)$p.value}\n")
cat("const std::vector<McNemarReference> kMcNemarReference = {\n")
for (x in cells) {
  a <- x[1]; b <- x[2]; c <- x[3]; d <- x[4]
  m <- mcnemar.test(matrix(c(a, c, b, d), 2))
  exact <- binom.test(min(b, c), b + c)$p.value
  cat(sprintf("    {%d, %d, %d, %d, %s},\n", a, b, c, d, num(c(m$statistic, m$p.value, exact))))
}
cat("};\n")
