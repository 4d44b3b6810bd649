# Times the R counterparts of regression_bench on data of the same shapes
# (R's own draws): lm, car::vif plus lmtest::bptest (with the lm they need),
# glm binomial and poisson on 1,000,000 rows x 10 predictors, and
# ordinal::clm on 200,000 rows, 5 levels, 5 predictors.
# Run: Rscript bench/r-regression.R  (needs r-cran-car, r-cran-lmtest, r-cran-ordinal)
suppressMessages({ library(car); library(lmtest); library(ordinal) })
median_of <- function(label, runs, expr) {
  expr <- substitute(expr)
  times <- replicate(runs, system.time(eval(expr, parent.frame()))[["elapsed"]])
  cat(sprintf("%s: median %.4g s over %d runs (min %.4g, max %.4g)\n", label, median(times), runs,
              min(times), max(times)))
}
set.seed(20261219)
draw <- function(n, k) {
  x <- matrix(rnorm(n * k), n, k, dimnames = list(NULL, paste0("x", 1:k)))
  eta <- 0.5 + drop(x %*% ifelse(seq_len(k) %% 2 == 1, 0.1, -0.1))
  latent <- eta + rlogis(n)
  data.frame(x, y = eta + rnorm(n), b = rbinom(n, 1, plogis(eta)), c = rpois(n, exp(eta)),
             o = cut(latent, c(-Inf, -0.5, 0.3, 1.0, 1.8, Inf), labels = FALSE))
}
d <- draw(1e6, 10)
f <- reformulate(paste0("x", 1:10), "y")
median_of("lm, 1e6 x 10", 5, lm(f, data = d))
median_of("lm + car::vif + lmtest::bptest (both forms), 1e6 x 10", 5,
          { fit <- lm(f, data = d); vif(fit); bptest(fit); bptest(fit, studentize = FALSE) })
median_of("glm binomial, 1e6 x 10", 5, glm(update(f, b ~ .), family = binomial, data = d,
                                          control = glm.control(epsilon = 1e-12)))
median_of("glm poisson, 1e6 x 10", 5, glm(update(f, c ~ .), family = poisson, data = d,
                                         control = glm.control(epsilon = 1e-12)))
o <- draw(2e5, 5)
median_of("clm, 2e5 x 5, 5 levels", 5, clm(ordered(o) ~ x1 + x2 + x3 + x4 + x5, data = o, link = "logit"))
