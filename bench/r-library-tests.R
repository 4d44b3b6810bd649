# Times the R counterparts of normality_bench, mcnemar_bench and
# latent_variable_bench on data of the same shapes (R's own draws).
# Run: Rscript bench/r-library-tests.R  (needs r-cran-nortest)
suppressMessages(library(nortest))
median_of <- function(label, runs, expr) {
  expr <- substitute(expr)
  times <- replicate(runs, system.time(eval(expr, parent.frame()))[["elapsed"]])
  cat(sprintf("%s: median %.4g s over %d runs (min %.4g, max %.4g)\n", label, median(times), runs,
              min(times), max(times)))
}
set.seed(20261214)

x <- rnorm(5000, 50, 12)
# One pair takes well under a millisecond: time 200 of them per run.
median_of("shapiro.test + lillie.test, 5,000 values (x200)", 15,
          for (i in 1:200) { shapiro.test(x); lillie.test(x) })
median_of("binom.test(499000, 1e6)", 15, binom.test(499000, 1e6))

loadings <- matrix(0.5 * rnorm(200 * 5), 200, 5)
d <- matrix(rnorm(100000 * 5), 100000, 5) %*% t(loadings) + matrix(rnorm(100000 * 200), 100000, 200)
d[sample.int(length(d), length(d) / 10000)] <- NA
d <- as.data.frame(d)
median_of("cor(na.omit(d)), 200 items x 100,000 rows", 5, cor(na.omit(d)))
