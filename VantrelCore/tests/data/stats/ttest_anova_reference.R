# Reference values of the t-tests, the classic one-way ANOVA and the Šidák
# pairwise comparisons after it, frozen into GroupComparisonTestsTests.cpp.
#
# Run from this folder: Rscript ttest_anova_reference.R > ttest_anova_reference.out
# (R 4.2). ANOVA: summary(aov(y ~ g)); t-tests: t.test (effect size d by hand
# with the pooled standard deviation); Šidák pairs by hand from the aov
# residual mean square, with raw p checked against pairwise.t.test(pool.sd = TRUE).

source("group_datasets.R")
options(digits = 17)
num <- function(x) formatC(x, digits = 17, format = "g")

cat("# ANOVA: dataset, F, dfBetween, dfWithin, p, ssBetween, ssWithin, etaSquared\n")
anova_sets <- list(
  balanced = group_datasets$balanced,
  unbalanced = group_datasets$unbalanced,
  unequal_variances = group_datasets$unequal_variances,
  ties = group_datasets$ties,
  eight_groups = group_datasets$eight_groups,
  single_value_group = group_datasets$single_value_group_kept,  # engine receives the Solo group too
  constant_group = group_datasets$constant_group
)
for (name in names(anova_sets)) {
  d <- as_long(anova_sets[[name]])
  s <- summary(aov(y ~ g, data = d))[[1]]
  ssb <- s[["Sum Sq"]][1]; ssw <- s[["Sum Sq"]][2]
  cat(sprintf("{\"%s\", %s, %d, %d, %s, %s, %s, %s},\n", name, num(s[["F value"]][1]),
              s[["Df"]][1], s[["Df"]][2], num(s[["Pr(>F)"]][1]), num(ssb), num(ssw), num(ssb / (ssb + ssw))))
}

cat("\n# Sidak pairs (family 0.95): dataset, groupI, groupJ, meanDifference, SE, p, lower, upper\n")
for (name in c("balanced", "unbalanced", "eight_groups")) {
  groups <- anova_sets[[name]]
  d <- as_long(groups)
  fit <- aov(y ~ g, data = d)
  msw <- deviance(fit) / df.residual(fit); dfw <- df.residual(fit)
  k <- length(groups); m <- k * (k - 1) / 2
  tcrit <- qt(1 - (1 - 0.95^(1 / m)) / 2, dfw)
  check <- pairwise.t.test(d$y, d$g, pool.sd = TRUE, p.adjust.method = "none")$p.value
  for (i in 1:(k - 1)) for (j in (i + 1):k) {
    a <- groups[[i]]; b <- groups[[j]]
    md <- mean(a) - mean(b); se <- sqrt(msw * (1 / length(a) + 1 / length(b)))
    raw <- 2 * pt(-abs(md / se), dfw)
    stopifnot(abs(raw - check[names(groups)[j], names(groups)[i]]) < 1e-12)
    cat(sprintf("{\"%s\", \"%s\", \"%s\", %s, %s, %s, %s, %s},\n", name, names(groups)[i], names(groups)[j],
                num(md), num(se), num(min(1 - (1 - raw)^m, 1)), num(md - tcrit * se), num(md + tcrit * se)))
  }
}

pooled_d <- function(x, y) {
  sp2 <- ((length(x) - 1) * var(x) + (length(y) - 1) * var(y)) / (length(x) + length(y) - 2)
  (mean(x) - mean(y)) / sqrt(sp2)
}
row <- function(label, tt, d) {
  md <- if (length(tt$estimate) == 2) tt$estimate[[1]] - tt$estimate[[2]] else tt$estimate[[1]] - tt$null.value[[1]]
  cat(sprintf("{\"%s\", %s, %s, %s, %s, %s},\n", label, num(tt$statistic[[1]]), num(tt$parameter[[1]]),
              num(tt$p.value), num(d), num(md)))
}

cat("\n# independent t-tests: label, t, df, p, d, meanDifference\n")
G <- group_datasets
pairs <- list(
  balanced_A_B = list(G$balanced$A, G$balanced$B),
  unequal_Tight_Wide = list(G$unequal_variances$Tight, G$unequal_variances$Wide),
  unbalanced_North_West = list(G$unbalanced$North, G$unbalanced$West),
  ties_Low_High = list(G$ties$Low, G$ties$High)
)
for (name in names(pairs)) {
  x <- pairs[[name]][[1]]; y <- pairs[[name]][[2]]
  row(paste0(name, "_pooled"), t.test(x, y, var.equal = TRUE), pooled_d(x, y))
  row(paste0(name, "_welch"), t.test(x, y, var.equal = FALSE), pooled_d(x, y))
}

cat("\n# one-sample t-tests: label, t, df, p, d, meanDifference\n")
one <- list(
  list("ties_Low_mu2", G$ties$Low, 2),
  list("unbalanced_South_mu15", G$unbalanced$South, 15),
  list("eight_G6_mu21", G$eight_groups$G6, 21)
)
for (o in one) row(o[[1]], t.test(o[[2]], mu = o[[3]]), (mean(o[[2]]) - o[[3]]) / sd(o[[2]]))

cat("\n# paired t-tests (after - before): label, t, df, p, d, meanDifference\n")
paired <- list(
  list("balanced_before_A_after_B", G$balanced$A, G$balanced$B),
  list("balanced_before_C_after_A", G$balanced$C, G$balanced$A),
  list("unbalanced_before_South_after_West6", G$unbalanced$South, G$unbalanced$West[1:6])
)
for (p in paired) {
  diffs <- p[[3]] - p[[2]]
  row(p[[1]], t.test(p[[3]], p[[2]], paired = TRUE), mean(diffs) / sd(diffs))
}
