# Times psych::fa(x, 2, fm = "pa", rotate = "varimax") and prcomp(x, scale. = TRUE)
# on 100 items x 100,000 rows (five common factors), the shape of latent_analyses_bench.
# Run: Rscript bench/r-latent.R   (needs r-cran-psych)
suppressMessages(library(psych))
set.seed(20261213)
n <- 1e5; p <- 100
L <- matrix(0.5 * rnorm(p * 5), p, 5)
x <- matrix(rnorm(n * 5), n, 5) %*% t(L) + matrix(rnorm(n * p), n, p)
t1 <- replicate(3, system.time(fa(x, 2, fm = "pa", rotate = "varimax", SMC = TRUE, warnings = FALSE))[["elapsed"]])
cat(sprintf("psych::fa(x, 2, fm = \"pa\", rotate = \"varimax\"): %.2f s (min of 3)\n", min(t1)))
t2 <- replicate(3, system.time(prcomp(x, scale. = TRUE))[["elapsed"]])
cat(sprintf("prcomp(x, scale. = TRUE), scores included: %.2f s (min of 3)\n", min(t2)))
