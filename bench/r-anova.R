# Times the R counterparts of anova_bench on data of the same shapes (R's own
# draws): lm + car::Anova(type = 3) with three four-level sum-coded factors,
# the two lm fits of ANCOVA, manova with its four tests, car's repeated
# measures with four conditions on 1,000,000 rows, and fisher.test at
# N = 1,000,000.
# Run: Rscript bench/r-anova.R  (needs r-cran-car)
suppressMessages(library(car))
median_of <- function(label, runs, expr) {
  expr <- substitute(expr)
  times <- replicate(runs, system.time(eval(expr, parent.frame()))[["elapsed"]])
  cat(sprintf("%s: median %.4g s over %d runs (min %.4g, max %.4g)\n", label, median(times), runs,
              min(times), max(times)))
}
set.seed(20261213)
n <- 1e6
lv <- c("one", "two", "three", "four")
d <- data.frame(A = factor(sample(lv, n, TRUE), levels = lv), B = factor(sample(lv, n, TRUE), levels = lv),
                C = factor(sample(lv, n, TRUE), levels = lv), g = factor(lv[(seq_len(n) - 1) %% 3 + 1], levels = lv[1:3]))
for (j in 1:4) d[[paste0("c", j)]] <- rnorm(n) + 0.2 * j
d$y <- 0.1 * as.integer(d$A) + 0.2 * as.integer(d$B) + 0.3 * as.integer(d$C) + 0.5 * d$c1 + rnorm(n)
median_of("lm + car::Anova(type = 3), 1e6 rows, 4 x 4 x 4", 3,
          Anova(lm(y ~ A * B * C, data = d, contrasts = list(A = contr.sum, B = contr.sum, C = contr.sum)), type = 3))
median_of("ANCOVA: lm(y ~ g + c1 + c2) and lm(y ~ c1 + c2), anova, 1e6 rows", 3,
          anova(lm(y ~ c1 + c2, data = d), lm(y ~ g + c1 + c2, data = d)))
median_of("manova, four tests, 1e6 rows, 3 outcomes, 3 groups", 3, {
  fit <- manova(cbind(c1, c2, c3) ~ g, data = d)
  for (t in c("Pillai", "Wilks", "Hotelling-Lawley", "Roy")) summary(fit, test = t)
})
median_of("car repeated measures, 1e6 subjects x 4", 3, {
  fit <- lm(cbind(c1, c2, c3, c4) ~ 1, data = d)
  summary(Anova(fit, idata = data.frame(cond = factor(1:4)), idesign = ~cond, type = 3), multivariate = FALSE)
})
median_of("fisher.test, N = 1e6", 5, fisher.test(matrix(c(250400, 249100, 249600, 250900), 2)))
