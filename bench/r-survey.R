# Times the R counterparts of survey_bench on data of the same shapes (R's
# own draws): svymean, svyglm (gaussian and quasibinomial) and svychisq on a
# 10 x 10 table over 1,000,000 rows in 50 strata x 20 PSUs with 10
# predictors, and svyolr on 200,000 rows, 5 predictors, 5 levels.
# Run: Rscript bench/r-survey.R  (needs r-cran-survey)
suppressMessages(library(survey))
options(survey.lonely.psu = "certainty")
median_of <- function(label, runs, expr) {
  expr <- substitute(expr)
  times <- replicate(runs, system.time(eval(expr, parent.frame()))[["elapsed"]])
  cat(sprintf("%s: median %.4g s over %d runs (min %.4g, max %.4g)\n", label, median(times), runs,
              min(times), max(times)))
}
set.seed(20261213)
draw <- function(n, k) {
  st <- (seq_len(n) - 1) %% 50; psu <- ((seq_len(n) - 1) %/% 50) %% 20
  effect <- rnorm(1000, 0, 0.5)[st * 20 + psu + 1]
  x <- matrix(rnorm(n * k), n, k, dimnames = list(NULL, paste0("x", 1:k)))
  eta <- 0.5 + effect + drop(x %*% ifelse(seq_len(k) %% 2 == 1, 0.1, -0.1))
  latent <- eta + rlogis(n)
  data.frame(x, st = paste0("s", st), cl = as.character(psu), w = runif(n, 1, 5), y = eta + rnorm(n),
             b = rbinom(n, 1, plogis(eta)),
             o = cut(latent, c(-Inf, -0.5, 0.3, 1.0, 1.8, Inf), labels = FALSE),
             r = paste0("r", floor(10 * runif(n))), c = paste0("c", floor(10 * ((runif(n) + 0.1 * (effect > 0)) %% 1))))
}
d <- draw(1e6, 10)
des <- svydesign(ids = ~cl, strata = ~st, weights = ~w, nest = TRUE, data = d)
f <- reformulate(paste0("x", 1:10), "y")
median_of("svymean, 1e6 rows, 50 x 20 PSUs", 5, svymean(~y, des))
median_of("svyglm gaussian, 1e6 x 10", 3, svyglm(f, des))
median_of("svyglm quasibinomial, 1e6 x 10", 3, svyglm(update(f, b ~ .), des, family = quasibinomial()))
median_of("svychisq Chisq, 10 x 10, 1e6 rows", 3, svychisq(~r + c, des, statistic = "Chisq"))
o <- draw(2e5, 5)
odes <- svydesign(ids = ~cl, strata = ~st, weights = ~w, nest = TRUE, data = o)
median_of("svyolr, 2e5 x 5, 5 levels", 3, svyolr(ordered(o) ~ x1 + x2 + x3 + x4 + x5, odes))
