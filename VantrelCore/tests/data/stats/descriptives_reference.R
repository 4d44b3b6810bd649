# Reference values for DescriptiveStatisticsTests.cpp (R 4.2 with psych).
# Run: Rscript descriptives_reference.R
suppressPackageStartupMessages(library(psych))
samples <- list(
  small = c(4.2, 7.9, 1.3),
  ten = c(2.5, 3.1, 4.7, 1.2, 8.9, 5.5, 3.3, 2.2, 7.1, 6.0),
  skewed = c(0.12, 0.5, 0.51, 0.9, 1.1, 1.3, 1.35, 1.8, 2.2, 2.9, 3.4, 4.1, 5.8, 7.7, 12.4,
             19.0, 0.07, 0.33, 0.81, 1.05, 1.6, 2.45, 3.05, 0.95, 26.3, 0.66, 1.15, 0.44,
             2.75, 9.9, 1.7),
  negative = c(-1e6 + 0.25, -1e6 + 1.5, -1e6 + 0.75, -1e6 + 2.0, -1e6 + 0.5, -1e6 - 3.0)
)
g <- function(v) sprintf("%.17g", v)
for (name in names(samples)) {
  x <- samples[[name]]
  ci90 <- t.test(x, conf.level = 0.90)$conf.int
  ci95 <- t.test(x)$conf.int
  cat(name, ": mean ", g(mean(x)), " sd ", g(sd(x)), " var ", g(var(x)),
      " ci95 ", g(ci95[1]), " ", g(ci95[2]), " ci90 ", g(ci90[1]), " ", g(ci90[2]),
      " skew ", g(psych::describe(x, type = 2)$skew), " median ", g(median(x)), "\n", sep = "")
}
# A critical value above 100 (two values, level 0.999):
print(t.test(c(1, 3), conf.level = 0.999)$conf.int, digits = 17)
