# Reference values for NormalityTestsTests.cpp: R 4.2 shapiro.test, nortest 1.0-4
# lillie.test, the Lilliefors p-value of our method written out in R, and qnorm.
# Run: Rscript normality_reference.R > normality_reference.inc
library(nortest)

num <- function(v) paste(ifelse(is.na(v), "kNaN", sprintf("%.17g", v)), collapse = ", ")

# Park-Miller generator, exact in doubles; NormalityTestsTests.cpp repeats it.
park_miller <- function(seed, count) {
  s <- seed
  out <- numeric(count)
  for (k in seq_len(count)) {
    s <- (16807 * s) %% 2147483647
    out[k] <- s / 2147483647
  }
  out
}
generate <- function(shape, seed, n) {
  if (shape == "irwinHall") {
    u <- park_miller(seed, 4 * n)
    i <- 4 * seq_len(n)
    return(u[i - 3] + u[i - 2] + u[i - 1] + u[i] - 2)
  }
  if (shape == "product") {
    u <- park_miller(seed, 2 * n)
    i <- 2 * seq_len(n)
    return(10 * u[i - 1] * u[i])
  }
  if (shape == "uniform") return(100 * park_miller(seed, n))
  stop("unknown shape")
}

# The Lilliefors p-value as our method defines it: constant 0.83, one
# polynomial for every K, 0 from K = 1.31.
lillie_p <- function(D, n) {
  if (D <= 0) return(1)
  K <- D * ((n + 0.83) / sqrt(n) - 0.01)
  p <- if (K <= 0.302) 1
  else if (K < 0.5) 2.76773 - 19.828315 * K + 80.709644 * K^2 - 138.55152 * K^3 + 81.218052 * K^4
  else if (K < 0.9) -4.901232 + 40.662806 * K - 97.490286 * K^2 + 94.029866 * K^3 - 32.355711 * K^4
  else if (K < 1.31) 6.198765 - 19.558097 * K + 23.186922 * K^2 - 12.234627 * K^3 + 2.423045 * K^4
  else 0
  min(max(p, 0), 1)
}
# D as lillie.test computes it, also for n = 4, which lillie.test refuses.
lillie_D <- function(x) {
  x <- sort(x)
  n <- length(x)
  p <- pnorm((x - mean(x)) / sd(x))
  max(max(seq_len(n) / n - p), max(p - (seq_len(n) - 1) / n))
}

literal <- list(
  part123 = c(1, 2, 3),
  part1to10 = 1:10,
  part1112 = c(1, 1, 1, 2),
  n3 = c(2.1, 3.7, 3.2),
  n3skew = c(1, 2, 10),
  n4 = c(10.2, 11.9, 9.4, 15.8),
  n5 = c(-1.3, 0.4, 2.2, 0.9, 7.5),
  n6 = c(3.3, 3.1, 2.9, 3.0, 3.6, 3.2),
  n11 = c(148, 154, 158, 160, 161, 162, 166, 170, 182, 195, 236),
  n12offset = c(1000001.25, 1000002.5, 999998.75, 1000000.5, 1000003.0, 999999.5,
                1000001.0, 1000000.0, 999997.25, 1000004.75, 1000000.25, 1000001.75),
  n20ties = c(12, 15, 15, 17, 18, 18, 18, 19, 20, 21, 21, 22, 23, 23, 24, 26, 27, 29, 33, 41)
)
generated <- list(
  list("n50", "irwinHall", 12345, 50),
  list("n50skew", "product", 777, 50),
  list("n300", "irwinHall", 2026, 300),
  list("n300skew", "product", 99, 300),
  list("n1000", "irwinHall", 4242, 1000),
  list("n1000unif", "uniform", 31337, 1000),
  list("n5000", "irwinHall", 8675309, 5000),
  list("n5000skew", "product", 5150, 5000)
)

emit <- function(name, shape, seed, x) {
  n <- length(x)
  sw <- shapiro.test(x)
  D <- if (n >= 4) lillie_D(x) else NA
  pPart <- if (n >= 4) lillie_p(D, n) else NA
  pNortest <- if (n >= 5) lillie.test(x)$p.value else NA
  if (n >= 5) stopifnot(abs(lillie.test(x)$statistic - D) < 1e-15)
  values <- if (shape == "literal") num(x) else ""
  cat(sprintf("    {\"%s\", Shape::%s, %d, %d, {%s}, %s},\n", name, shape, seed, n, values,
              num(c(sw$statistic, sw$p.value, D, pPart, pNortest))))
}

cat("// Normality samples: {name, shape, seed, n, {values of a literal sample},\n")
cat("//   shapiro.test W, shapiro.test p, D, Lilliefors p (lillie_p), lillie.test p}\n")
cat("const std::vector<NormalityReference> kNormalityReference = {\n")
for (name in names(literal)) emit(name, "literal", 0, literal[[name]])
for (g in generated) emit(g[[1]], g[[2]], g[[3]], generate(g[[2]], g[[3]], g[[4]]))
cat("};\n\n")

# lillie_p at chosen (D, n): both sides of every boundary of K.
cat("// Lilliefors p-value: {D, n, lillie_p(D, n)}\n")
cat("const std::vector<std::array<double, 3>> kLillieforsPValueReference = {\n")
for (n in c(4, 5, 30, 1000)) {
  f <- (n + 0.83) / sqrt(n) - 0.01
  for (K in c(0.1, 0.302, 0.30200001, 0.4, 0.49999999, 0.5, 0.7, 0.89999999, 0.9, 1.1, 1.30999999, 1.31, 2)) {
    D <- K / f
    cat(sprintf("    {%s},\n", num(c(D, n, lillie_p(D, n)))))
  }
}
cat("};\n\n")

# qnorm on [1e-300, 1 - 1e-15]: decades into both tails, the region
# boundaries of the approximation, the centre, and uniform draws.
cat("// Normal quantile: {p, qnorm(p)}\n")
cat("const std::vector<std::array<double, 2>> kQnormReference = {\n")
ps <- c(10^-c(300, 250, 200, 150, 100, 80, 60, 40, 30, 20, 16, 14, 12, 10, 8, 6, 5, 4, 3, 2),
        0.02, 0.0242, 0.02425, 0.0243, 0.05, 0.1, 0.2, 0.3, 0.4, 0.45, 0.49, 0.499, 0.4999, 0.49999,
        0.5 - 1e-7, 0.5, 0.5 + 1e-7, 0.50001, 0.5001, 0.501, 0.51, 0.6, 0.7, 0.8, 0.9, 0.95, 0.975,
        0.9757, 0.97575, 0.9758, 0.98, 0.99, 1 - 10^-c(3, 4, 5, 6, 8, 10, 12, 14, 15))
set.seed(20261214)
ps <- c(ps, runif(60), 10^-runif(30, 2, 300), 1 - 10^-runif(20, 2, 15))
for (p in ps) cat(sprintf("    {%s},\n", num(c(p, qnorm(p)))))
cat("};\n")
