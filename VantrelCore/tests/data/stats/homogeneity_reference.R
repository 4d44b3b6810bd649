# Reference values of the homogeneity-of-variance tests (Levene with the mean
# centre, Brown-Forsythe with the median centre), frozen into
# VantrelCore/tests/HomogeneityTestsTests.cpp.
#
# car is not installed on the reference machine, so the test is written out
# as car::leveneTest(y ~ g, center = mean | median) computes it:
#   anova(lm(abs(y - ave(y, g, FUN = center)) ~ g))
# Groups with fewer than two values are left out first, as the engine does
# (car would keep them as zero deviations).
#
# Run from this folder: Rscript homogeneity_reference.R > homogeneity_reference.out

source("group_datasets.R")

levene_by_hand <- function(d, center) {
  d <- d[lengths(d) >= 2]
  long <- as_long(d)
  dev <- abs(long$y - ave(long$y, long$g, FUN = center))
  a <- anova(lm(dev ~ long$g))
  c(F = a[1, "F value"], df1 = a[1, "Df"], df2 = a[2, "Df"], p = a[1, "Pr(>F)"])
}

extra <- list(
  spec_example = list(A = c(1, 2, 3, 4), B = c(2, 4, 6, 8)),
  # Clearly unequal spreads: both tests flag.
  spread = list(Narrow = c(5.0, 5.1, 4.9, 5.2, 4.8, 5.0, 5.1, 4.9),
                Broad = c(1.0, 9.5, 3.2, 8.8, 0.4, 10.1, 2.6, 7.7))
)
all <- c(group_datasets, extra)
names_used <- c("balanced", "unbalanced", "unequal_variances", "ties", "eight_groups",
                "single_value_group", "spec_example", "spread")
for (nm in names_used) {
  for (ctr in c("mean", "median")) {
    r <- levene_by_hand(all[[nm]], get(ctr))
    cat(sprintf("%s %s F=%.17g df1=%d df2=%d p=%.17g\n", nm, ctr, r["F"], as.integer(r["df1"]),
                as.integer(r["df2"]), r["p"]))
  }
}

# Groups of two values have equal deviations in exact arithmetic; computed,
# they can differ in the last bit, and R then reports a meaningless F
# (7.66e30, "ANOVA F-tests on an essentially perfect fit are unreliable"):
#   y <- c(0.1, 0.7, 0.2, 1.1, 3.3, 0.9); g <- factor(c(1, 1, 2, 2, 3, 3))
#   anova(lm(abs(y - ave(y, g)) ~ g))
# The engine gives no test for such input.
