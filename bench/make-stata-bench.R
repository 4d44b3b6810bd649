# Writes bench/data/survey-500k.dta (500,000 cases x 30 variables: 10 Likert
# items as doubles, 10 integer counts, 5 doubles with decimals, 5 short texts)
# with haven::write_dta(version = 15) unless it exists, then times
# haven::read_dta on it (best of 5).
# Run: Rscript bench/make-stata-bench.R (from the repository root).
library(haven)
path <- "bench/data/survey-500k.dta"
dir.create("bench/data", showWarnings = FALSE)
if (!file.exists(path)) {
  set.seed(1)
  n <- 500000
  cols <- list()
  for (j in 1:10) cols[[paste0("item", j)]] <- as.double(sample(c(1:5, NA), n, TRUE))
  for (j in 1:10) cols[[paste0("count", j)]] <- sample(0:1000, n, TRUE)
  for (j in 1:5) cols[[paste0("score", j)]] <- round(rnorm(n, 50, 10), 3)
  for (j in 1:5) cols[[paste0("text", j)]] <- sample(c("yes", "no", "maybe", "Größe", ""), n, TRUE)
  write_dta(as.data.frame(cols), path, version = 15)
}
times <- sapply(1:5, function(i) system.time(read_dta(path))[["elapsed"]])
cat(sprintf("haven::read_dta: best %.3f s, median %.3f s\n", min(times), median(times)))
