# Reference figures for a group whose values are all one decimal
# (EqualValuesTests.cpp), R 4.2:
#   Rscript equal_decimals_reference.R > equal_decimals_reference.inc
#
# R's mean and var of equal values are exactly that value and 0 (two
# passes), whatever the value: var(c(3.3, 3.3, 3.3)) is 0, not the 2.96e-31
# of a one-pass mean. So oneway.test gives NaN with such a group (its weight
# n / s^2 is infinite) and its figures on the groups that vary are the
# engine's Welch test; the Welch t-test, Games-Howell and Levene's tests are
# R's with the group's variance exactly 0. Games-Howell by its formula with
# ptukey; Levene's test as the one-way ANOVA of the absolute deviations from
# each group's mean (Levene) or median (Brown-Forsythe), as car::leveneTest.
options(digits = 17)
U1 <- c(2.1, 3.4, 2.9, 3.8, 2.5, 3.1)
U2 <- c(4.2, 1.7, 5.9, 3.3, 2.8, 6.4, 4.9)
fmt <- function(x) paste(sprintf("%.17g", x), collapse = ", ")
frame <- function(groups) data.frame(y = unlist(groups), g = rep(names(groups), lengths(groups)))
levene <- function(groups, centre) {
  d <- frame(groups)
  deviation <- abs(d$y - ave(d$y, d$g, FUN = centre))
  r <- oneway.test(deviation ~ d$g, var.equal = TRUE)
  c(r$statistic, r$p.value)
}
games_howell <- function(a, b, k) {
  sa <- var(a) / length(a); sb <- var(b) / length(b)
  q <- abs(mean(a) - mean(b)) / sqrt((sa + sb) / 2)
  df <- (sa + sb)^2 / (sa^2 / (length(a) - 1) + sb^2 / (length(b) - 1))
  c(mean(a) - mean(b), q, df, ptukey(q, k, df, lower.tail = FALSE))
}

# Welch and Brown-Forsythe on U1 and U2, the groups that vary.
w <- oneway.test(y ~ g, frame(list(U1 = U1, U2 = U2)))
n <- c(length(U1), length(U2)); m <- c(mean(U1), mean(U2)); v <- c(var(U1), var(U2))
G <- mean(c(U1, U2)); D <- sum((1 - n / sum(n)) * v)
bf <- c(sum(n * (m - G)^2) / D, D^2 / sum(((1 - n / sum(n)) * v)^2 / (n - 1)))
cat("// Welch F, df2, p on U1 and U2; Brown-Forsythe F*, df2\n")
cat("const double kWelchVarying[] = {", fmt(c(w$statistic, w$parameter[2], w$p.value)), "};\n")
cat("const double kBrownForsytheVarying[] = {", fmt(bf), "};\n")

cat("// value, size; Welch t-test U1 - Z: t, df, p; Games-Howell (U1, Z) among U1, U2, Z:\n")
cat("// difference, q, df, p; Levene F, p; Brown-Forsythe (median) F, p\n")
cat("const EqualGroupCase kEqualGroupCases[] = {\n")
for (value in c(0.1, 2.7, 3.3, 7.5, 1e-8)) for (size in c(2, 3, 50)) {
  Z <- rep(value, size)
  stopifnot(var(Z) == 0, mean(Z) == value)
  stopifnot(is.nan(suppressWarnings(oneway.test(y ~ g, frame(list(U1 = U1, U2 = U2, Z = Z))))$statistic))
  t <- t.test(U1, Z)
  groups <- list(U1 = U1, U2 = U2, Z = Z)
  cat("    {", fmt(c(value, size)), ", {", fmt(c(t$statistic, t$parameter, t$p.value)), "}, {",
      fmt(games_howell(U1, Z, 3)), "}, {", fmt(levene(groups, mean)), "}, {", fmt(levene(groups, median)), "}},\n",
      sep = "")
}
cat("};\n")
