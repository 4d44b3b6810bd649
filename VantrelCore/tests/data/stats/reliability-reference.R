# Reference figures for ReliabilityAnalyzerTests: psych::alpha on complete data.
# Run: Rscript reliability-reference.R  (R 4.2, psych). Prints the item matrix
# and the figures as C++ initializers that the tests hold frozen.
suppressMessages(library(psych))
options(digits = 17)

make_items <- function(seed, n, k, noise) {
  set.seed(seed)
  trait <- rnorm(n)
  m <- sapply(seq_len(k), function(j) pmin(5, pmax(1, round(3 + trait + rnorm(n, sd = noise)))))
  m
}

emit <- function(name, m) {
  a <- psych::alpha(as.data.frame(m), check.keys = FALSE, warnings = FALSE)
  cat("// ", name, ": psych::alpha(as.data.frame(m), check.keys = FALSE)\n", sep = "")
  cat("rows {\n")
  for (i in seq_len(nrow(m))) cat("  {", paste(m[i, ], collapse = ", "), "},\n")
  cat("}\n")
  f <- function(x) paste(formatC(x, digits = 17, format = "g"), collapse = ", ")
  cat("raw_alpha ", f(a$total$raw_alpha), "\n")
  cat("average_r ", f(a$total$average_r), "\n")
  cat("mean ", f(a$total$mean), " sd ", f(a$total$sd), "\n")
  cat("item mean ", f(a$item.stats$mean), "\n")
  cat("item sd ", f(a$item.stats$sd), "\n")
  cat("r.drop ", f(a$item.stats$r.drop), "\n")
  cat("alpha.drop ", f(a$alpha.drop$raw_alpha), "\n")
}

emit("strong five items", make_items(11, 40, 5, 0.8))
emit("weak four items", make_items(12, 35, 4, 2.5))
