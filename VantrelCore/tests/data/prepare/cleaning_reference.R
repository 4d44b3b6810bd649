# Reference values of the outlier rules (frozen in DataCleaningTests.cpp).
#
# Run from this folder: Rscript cleaning_reference.R   (base R 4.2)
# Writes cleaning_reference.inc; each row is a C++ initializer:
#   {name, {values (kNaN for NA)},
#    Tukey: applies, lower fence, upper fence, {flagged positions},
#    z-score: applies, lower fence, upper fence, {flagged positions}}
# Tukey: q <- quantile(x, c(.25, .75), type = 7); fences q[1] - 1.5 * IQR and
# q[2] + 1.5 * IQR, applied from 4 present values on. z-score: mean(x), sd(x),
# fences mean -/+ 3 sd, a value flagged when abs((x - mean) / sd) > 3, applied
# from 2 present values on when var(x) > 0. Positions are 0-based.
options(digits = 17)
num <- function(x) if (is.na(x)) "kNaN" else sprintf("%.17g", x)
positions <- function(p) paste0("{", paste(p - 1, collapse = ", "), "}")

set.seed(7)
cases <- list(
  list("one high value", c(1, 2, 3, 4, 100)),
  list("twenty zeros and one hundred", c(rep(0, 20), 100)),
  list("three values", c(1, 2, 30)),
  list("four values", c(1, 2, 3, 10)),
  list("constant", c(5, 5, 5, 5, 5)),
  list("two values", c(1, 2)),
  list("with missing entries", c(3, NA, 7, 1, NA, 9, 40, 2, -25)),
  list("normal sample with two strays", c(round(rnorm(40, 50, 10), 2), 120, -20)),
  list("negative and fractional", c(-0.5, -0.25, 0.125, 3.75, -12.5, 0.3, 0.1, 0.2))
)

sink("cleaning_reference.inc")
for (case in cases) {
  x <- case[[2]]
  present <- which(!is.na(x))
  v <- x[present]
  if (length(v) > 3) {
    q <- quantile(v, c(.25, .75), type = 7, names = FALSE)
    lo <- q[1] - 1.5 * (q[2] - q[1]); hi <- q[2] + 1.5 * (q[2] - q[1])
    tukey <- sprintf("true, %s, %s, %s", num(lo), num(hi), positions(present[v < lo | v > hi]))
  } else tukey <- "false, kNaN, kNaN, {}"
  if (length(v) > 1 && var(v) > 0) {
    m <- mean(v); s <- sd(v)
    z <- sprintf("true, %s, %s, %s", num(m - 3 * s), num(m + 3 * s), positions(present[abs((v - m) / s) > 3]))
  } else z <- "false, kNaN, kNaN, {}"
  cat(sprintf("    {\"%s\", {%s}, %s, %s},\n", case[[1]], paste(sapply(x, num), collapse = ", "), tukey, z))
}
sink()
