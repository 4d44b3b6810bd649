# Reference values for GroupComparisonOmnibusTests.cpp (R 4.2 base stats,
# statsmodels for the Brown-Forsythe F*).
# Run from this folder: Rscript omnibus_reference.R > omnibus_reference.out
# and paste the printed rows into the test's tables.
#
# Per dataset of group_datasets.R, on the groups each test keeps:
#   Welch:  oneway.test(y ~ g, var.equal = FALSE)      (groups with n >= 2, var > 0)
#   F*:     statsmodels anova_oneway(use_var = "bf") statistic and denominator df
#           (same groups); p = pf(F, k - 1, df2, lower.tail = FALSE), since
#           statsmodels uses a different numerator df
#   KW:     kruskal.test(y ~ g)                        (groups with n >= 2)
#   effect sizes by hand from summary(aov(y ~ g))      (groups with n >= 2):
#           eta^2 = SSb / (SSb + SSw), omega^2 = max(0, (SSb - dfb MSW) / (SSb + SSw + MSW)),
#           epsilon^2 = max(0, (H - k + 1) / (N - k))
source("group_datasets.R")

num <- function(x) sprintf("%.17g", x)
vec <- function(v) paste0("{", paste(format(v, digits = 15, trim = TRUE), collapse = ", "), "}")

bf_statsmodels <- function(d) {
  py <- sprintf(paste0(
    "from statsmodels.stats.oneway import anova_oneway\n",
    "r = anova_oneway([%s], use_var='bf')\n",
    "print(repr(float(r.statistic)), repr(float(r.df[1])))\n"),
    paste(sapply(d, function(v) paste0("[", paste(num(v), collapse = ","), "]")), collapse = ","))
  f <- tempfile(fileext = ".py")
  writeLines(py, f)
  out <- system2("/usr/bin/python3", f, stdout = TRUE)
  as.numeric(strsplit(out, " ")[[1]])
}

cat("// datasets: {name, {{group, values}, ...}}\n")
for (name in names(group_datasets)) {
  d <- group_datasets[[name]]
  cat(sprintf("    {\"%s\", {%s}},\n", name,
              paste(sprintf("{\"%s\", %s}", names(d), sapply(d, vec)), collapse = ", ")))
}

cat("// {name, welchF, welchDf1, welchDf2, welchP, bfF, bfDf2, bfP, bfSsBetween, bfSsWithin,\n")
cat("//  kwH, kwDf, kwP, epsilonSquared, aovSsBetween, aovSsWithin, aovDfBetween, aovDfWithin, etaSquared, omegaSquared}\n")
for (name in names(group_datasets)) {
  d <- group_datasets[[name]]
  varying <- d[sapply(d, function(v) length(v) >= 2 && var(v) > 0)]
  ranked <- d[lengths(d) >= 2]

  w <- oneway.test(y ~ g, data = as_long(varying), var.equal = FALSE)
  kv <- length(varying)
  bf <- bf_statsmodels(varying)
  bfP <- pf(bf[1], kv - 1, bf[2], lower.tail = FALSE)
  N <- sum(lengths(varying))
  G <- mean(unlist(varying))
  bfSsB <- sum(lengths(varying) * (sapply(varying, mean) - G)^2)
  bfSsW <- sum((1 - lengths(varying) / N) * sapply(varying, var))

  kw <- kruskal.test(y ~ g, data = as_long(ranked))
  k <- length(ranked)
  Nr <- sum(lengths(ranked))
  H <- unname(kw$statistic)
  eps <- max(0, (H - k + 1) / (Nr - k))

  tab <- summary(aov(y ~ g, data = as_long(ranked)))[[1]]
  ssb <- tab[["Sum Sq"]][1]; ssw <- tab[["Sum Sq"]][2]
  dfb <- tab[["Df"]][1]; dfw <- tab[["Df"]][2]
  eta <- ssb / (ssb + ssw)
  msw <- ssw / dfw
  omega <- max(0, (ssb - dfb * msw) / (ssb + ssw + msw))

  cat(sprintf("    {\"%s\", %s},\n", name, paste(num(c(
    w$statistic, w$parameter[1], w$parameter[2], w$p.value,
    bf[1], bf[2], bfP, bfSsB, bfSsW,
    H, kw$parameter, kw$p.value, eps,
    ssb, ssw, dfb, dfw, eta, omega)), collapse = ", ")))
}
