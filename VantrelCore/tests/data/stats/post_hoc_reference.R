# Reference values of the post-hoc comparisons (frozen in PostHocComparisonsTests.cpp).
#
# Run from this folder: Rscript post_hoc_reference.R
# (R 4.2). Writes post_hoc_datasets.inc (the groups of each dataset, those with
# at least two values) and post_hoc_reference.inc, whose rows are C++ initializers:
#   {dataset, method, groupA, groupB, meanDifference, standardError, statistic,
#    df (NaN when absent), rawP, adjustedP, lower, upper (NaN when absent)}
# Group A is the earlier group; R's TukeyHSD reports later minus earlier, so its
# diff and interval are negated and swapped here.
source("group_datasets.R")

num <- function(x) if (is.na(x)) "kNaN" else sprintf("%.17g", x)
row <- function(ds, method, a, b, d, se, st, df, p, padj, lo, hi) {
  cat(sprintf("    {\"%s\", \"%s\", \"%s\", \"%s\", %s, %s, %s, %s, %s, %s, %s, %s},\n",
              ds, method, a, b, num(d), num(se), num(st), num(df), num(p), num(padj), num(lo), num(hi)))
}

sets <- c("balanced", "unbalanced", "unequal_variances", "ties", "eight_groups")

sink("post_hoc_datasets.inc")
for (ds in sets) {
  d <- group_datasets[[ds]]
  d <- d[lengths(d) >= 2]
  cat(sprintf("    {\"%s\", {\n", ds))
  for (g in names(d))
    cat(sprintf("        {\"%s\", {%s}},\n", g, paste(sprintf("%.17g", d[[g]]), collapse = ", ")))
  cat("    }},\n")
}
sink()

sink("post_hoc_reference.inc")
for (ds in sets) {
  d <- group_datasets[[ds]]
  d <- d[lengths(d) >= 2]
  long <- as_long(d)
  k <- length(d); nm <- names(d)
  pairs <- combn(k, 2)

  # Tukey HSD
  fit <- aov(y ~ g, data = long)
  msw <- sum(residuals(fit)^2) / fit$df.residual
  dfw <- fit$df.residual
  tk <- TukeyHSD(fit, conf.level = 0.95)$g
  for (c in seq_len(ncol(pairs))) {
    i <- pairs[1, c]; j <- pairs[2, c]
    r <- tk[paste0(nm[j], "-", nm[i]), ]
    se <- sqrt(msw / 2 * (1 / length(d[[i]]) + 1 / length(d[[j]])))
    row(ds, "tukey_hsd", nm[i], nm[j], -r[["diff"]], se, abs(r[["diff"]]) / se, dfw,
        r[["p adj"]], r[["p adj"]], -r[["upr"]], -r[["lwr"]])
  }

  # Games-Howell by hand
  for (c in seq_len(ncol(pairs))) {
    i <- pairs[1, c]; j <- pairs[2, c]
    x <- d[[i]]; y <- d[[j]]
    a <- var(x) / length(x); b <- var(y) / length(y)
    df <- (a + b)^2 / (a^2 / (length(x) - 1) + b^2 / (length(y) - 1))
    se <- sqrt((a + b) / 2)
    dm <- mean(x) - mean(y)
    q <- abs(dm) / se
    p <- ptukey(q, k, df, lower.tail = FALSE)
    q95 <- qtukey(0.95, k, df)
    row(ds, "games_howell", nm[i], nm[j], dm, se, q, df, p, p, dm - q95 * se, dm + q95 * se)
  }

  # Pairwise t-tests, both variance settings, Holm and Bonferroni
  for (eq in c(TRUE, FALSE)) {
    tt <- lapply(seq_len(ncol(pairs)), function(c) t.test(d[[pairs[1, c]]], d[[pairs[2, c]]], var.equal = eq))
    raw <- sapply(tt, function(t) t$p.value)
    for (m in c("holm", "bonferroni")) {
      adj <- p.adjust(raw, m)
      for (c in seq_along(tt)) {
        t <- tt[[c]]
        row(ds, sprintf("%s_pairwise_t/%s", m, if (eq) "pooled" else "welch"),
            nm[pairs[1, c]], nm[pairs[2, c]], t$estimate[[1]] - t$estimate[[2]], t$stderr,
            t$statistic[[1]], t$parameter[[1]], t$p.value, adj[c], t$conf.int[1], t$conf.int[2])
      }
    }
  }

  # Dunn by ranks
  rk <- rank(long$y)
  N <- length(rk)
  mr <- tapply(rk, long$g, mean)
  nn <- tapply(rk, long$g, length)
  tt <- table(long$y)
  s2 <- N * (N + 1) / 12 - sum(tt^3 - tt) / (12 * (N - 1))
  z <- sapply(seq_len(ncol(pairs)), function(c) {
    i <- pairs[1, c]; j <- pairs[2, c]
    (mr[[i]] - mr[[j]]) / sqrt(s2 * (1 / nn[[i]] + 1 / nn[[j]]))
  })
  raw <- 2 * pnorm(-abs(z))
  adj <- p.adjust(raw, "holm")
  for (c in seq_len(ncol(pairs))) {
    i <- pairs[1, c]; j <- pairs[2, c]
    row(ds, "dunn", nm[i], nm[j], mr[[i]] - mr[[j]], sqrt(s2 * (1 / nn[[i]] + 1 / nn[[j]])), z[c], NA,
        raw[c], adj[c], NA, NA)
  }
}
sink()
