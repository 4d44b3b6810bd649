# Reference figures for the group comparison driver tests
# (GroupComparisonEngineTests.cpp). Run from this folder with R 4.2:
#   Rscript group_comparison_driver_reference.R > group_comparison_driver_reference.out
# Each dataset lists its groups in the order the engine lists them (labels in
# case-insensitive order). Levene's Brown-Forsythe form is computed by hand:
# anova(lm(abs(y - median_g) ~ g)), as car::leveneTest(center = median) does.
source("group_datasets.R")

driver <- list()
# Equal spreads: classic ANOVA with Tukey HSD.
driver$equal <- group_datasets$balanced
# Different spreads and sizes: Welch ANOVA with Games-Howell.
driver$unequal <- group_datasets$unequal_variances[c("Medium", "Tight", "Wide")]
# One constant group beside a spread one: variances flagged, Welch impossible.
driver$constant_beside_spread <- list(
  Flat = c(5, 5, 5, 5, 5, 5, 5, 5),
  Spread = 3 + c(0, 10, 1, 9, 2, 8, 3, 7, 4, 6, 0.5, 9.5)
)
# Two far-apart values against many close ones: the only Games-Howell pair
# has Welch df near 1, so the driver falls back to Holm pairwise t-tests.
driver$far_pair <- list(
  Pair = c(10, 110),
  Tight = 50 + c(-0.6, -0.5, -0.4, -0.3, -0.2, -0.1, 0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6,
                 -0.55, -0.45, -0.35, -0.25, -0.15, -0.05, 0.05, 0.15, 0.25, 0.35, 0.45, 0.55,
                 0.65, -0.65, 0.7, -0.7, 0.75)
)
# Constant groups with different values: only Kruskal-Wallis, with Dunn.
driver$constant_groups <- list(A = c(1, 1, 1), B = c(2, 2, 2), C = c(3, 3, 3))

p <- function(label, x) cat(sprintf("%s %.17g\n", label, x))
bf_test <- function(long) {
  med <- ave(long$y, long$g, FUN = median)
  a <- anova(lm(abs(long$y - med) ~ long$g))
  c(F = a$`F value`[1], p = a$`Pr(>F)`[1])
}

for (ds in names(driver)) {
  d <- driver[[ds]]
  long <- as_long(d)
  cat(sprintf("== %s\n", ds))
  if (all(tapply(long$y, long$g, var) == 0)) {
    kw <- kruskal.test(y ~ g, data = long)
    p("kruskal.H", kw$statistic); p("kruskal.p", kw$p.value)
    # Dunn by hand: mean ranks, S^2 with the tie term, Holm-adjusted normal p.
    r <- rank(long$y); n <- table(long$g); N <- length(r)
    mr <- tapply(r, long$g, mean)
    tt <- table(long$y); S2 <- N * (N + 1) / 12 - sum(tt^3 - tt) / (12 * (N - 1))
    z <- c((mr[1] - mr[2]) / sqrt(S2 * (1 / n[1] + 1 / n[2])),
           (mr[1] - mr[3]) / sqrt(S2 * (1 / n[1] + 1 / n[3])),
           (mr[2] - mr[3]) / sqrt(S2 * (1 / n[2] + 1 / n[3])))
    praw <- 2 * pnorm(-abs(z))
    p("dunn.z12", z[1]); p("dunn.p12", praw[1]); p("dunn.holm12", p.adjust(praw, "holm")[1])
    next
  }
  bf <- bf_test(long); p("bf.F", bf[["F"]]); p("bf.p", bf[["p"]])
  s <- summary(aov(y ~ g, data = long))[[1]]
  p("aov.F", s$`F value`[1]); p("aov.p", s$`Pr(>F)`[1])
  ss <- s$`Sum Sq`; dfw <- s$Df[2]; msw <- ss[2] / dfw
  p("eta2", ss[1] / sum(ss))
  p("omega2", max(0, (ss[1] - s$Df[1] * msw) / (sum(ss) + msw)))
  if (sum(tapply(long$y, long$g, var) > 0) >= 2) {
    w <- oneway.test(y ~ g, data = long, var.equal = FALSE)
    p("welch.F", w$statistic); p("welch.df2", w$parameter[2]); p("welch.p", w$p.value)
  }
  kw <- kruskal.test(y ~ g, data = long)
  p("kruskal.H", kw$statistic); p("kruskal.p", kw$p.value)
  tk <- TukeyHSD(aov(y ~ g, data = long))$g
  # First pair (group 1, group 2): R reports group 2 minus group 1.
  p("tukey12.diff", -tk[1, "diff"]); p("tukey12.p", tk[1, "p adj"])
  # Games-Howell by hand for the first pair.
  a <- d[[1]]; b <- d[[2]]; k <- length(d)
  va <- var(a) / length(a); vb <- var(b) / length(b)
  df <- (va + vb)^2 / (va^2 / (length(a) - 1) + vb^2 / (length(b) - 1))
  q <- abs(mean(a) - mean(b)) / sqrt((va + vb) / 2)
  p("gh12.df", df); p("gh12.p", ptukey(q, k, df, lower.tail = FALSE))
  # Pairwise t-tests, first pair, both variance settings.
  tw <- t.test(a, b, var.equal = FALSE); tp <- t.test(a, b, var.equal = TRUE)
  p("welch_t12.t", tw$statistic); p("welch_t12.df", tw$parameter); p("welch_t12.p", tw$p.value)
  p("pooled_t12.p", tp$p.value)
  pw <- pairwise.t.test(long$y, long$g, p.adjust.method = "none", pool.sd = FALSE)$p.value
  raw <- pw[lower.tri(pw, diag = TRUE)]
  raw <- raw[!is.na(raw)]
  # Welch pairwise raw p in the order (1,2), (1,3), (2,3) for three groups.
  if (k == 3) { p("holm_welch12", p.adjust(raw, "holm")[1]); p("bonf_welch12", p.adjust(raw, "bonferroni")[1]) }
  ppool <- sapply(seq_len(ncol(combn(k, 2))), function(c) {
    i <- combn(k, 2)[1, c]; j <- combn(k, 2)[2, c]; t.test(d[[i]], d[[j]], var.equal = TRUE)$p.value })
  p("bonf_pooled12", p.adjust(ppool, "bonferroni")[1])
}

# Two further selection cases (same figures as above, printed in one block).
extra <- list(
  # Flagged spreads with equal sizes: the Welch sentence without the uneven clause.
  equal_sizes_unequal_spreads = list(
    Tight = c(10.1, 10.3, 9.9, 10.0, 10.2, 10.1, 9.8, 10.4),
    Wide = c(4.0, 19.5, 8.2, 25.1, 12.7, 1.3, 16.8, 22.4)),
  # Absolute deviations constant within each group: no homogeneity test at all.
  no_homogeneity_test = list(A = c(1, 3), B = c(2, 4), C = c(7, 9))
)
for (ds in names(extra)) {
  d <- extra[[ds]]; long <- as_long(d)
  cat(sprintf("== %s\n", ds))
  s <- summary(aov(y ~ g, data = long))[[1]]
  p("aov.F", s$`F value`[1]); p("aov.p", s$`Pr(>F)`[1])
  w <- oneway.test(y ~ g, data = long, var.equal = FALSE)
  p("welch.F", w$statistic); p("welch.p", w$p.value)
  if (ds == "equal_sizes_unequal_spreads") {
    bf <- bf_test(long); p("bf.p", bf[["p"]])
    a <- d[[1]]; b <- d[[2]]
    va <- var(a) / length(a); vb <- var(b) / length(b)
    df <- (va + vb)^2 / (va^2 / (length(a) - 1) + vb^2 / (length(b) - 1))
    p("gh12.p", ptukey(abs(mean(a) - mean(b)) / sqrt((va + vb) / 2), 2, df, lower.tail = FALSE))
    p("bonf_welch12", t.test(a, b, var.equal = FALSE)$p.value)
  } else {
    p("tukey12.p", TukeyHSD(aov(y ~ g, data = long))$g[1, "p adj"])
    pp <- c(t.test(d$A, d$B, var.equal = TRUE)$p.value, t.test(d$A, d$C, var.equal = TRUE)$p.value,
            t.test(d$B, d$C, var.equal = TRUE)$p.value)
    p("bonf_pooled12", p.adjust(pp, "bonferroni")[1])
  }
}
