# Times lavaan on the data and models of sem_bench: a two-factor model of 6
# indicators on 1,000 cases and a five-factor model of 30 indicators on 5,000
# cases. Write the data first:
#   mkdir -p /tmp/sem && VANTREL_BENCH_SEM_DIR=/tmp/sem build-bench/bench/sem_bench
#   Rscript bench/lavaan-sem.R /tmp/sem
# Two calls each, 11 runs: cfa() on the raw data as a user would call it, and
# lavaan() on the sample covariance with the settings the engine reproduces
# (normal likelihood, expected information, no mean structure, fixed.x = FALSE).
suppressMessages(library(lavaan))
args <- commandArgs(trailingOnly = TRUE)
dir <- if (length(args)) args[[1]] else "/tmp/sem"
model_of <- function(factors, per) {
  paste(sapply(seq_len(factors), function(f) {
    paste0("f", f, " =~ ", paste0("x", (f - 1) * per + seq_len(per), collapse = " + "))
  }), collapse = "\n")
}
for (case in list(list("sem-two-factor.csv", 2, 3), list("sem-five-factor.csv", 5, 6))) {
  d <- read.csv(file.path(dir, case[[1]]))
  model <- model_of(case[[2]], case[[3]])
  S <- cov(d)
  raw <- replicate(11, system.time(fit <<- cfa(model, data = d))[["elapsed"]])
  cov_only <- replicate(11, system.time(fit2 <<- cfa(model, sample.cov = S, sample.nobs = nrow(d),
                                                   sample.cov.rescale = FALSE, likelihood = "normal",
                                                   information = "expected", fixed.x = FALSE))[["elapsed"]])
  cat(case[[1]], "free", fitMeasures(fit2, "npar"), "chisq", format(fitMeasures(fit2, "chisq"), digits = 10),
      "iterations", lavInspect(fit2, "iterations"), "\n")
  cat("  cfa(data) median", format(median(raw), digits = 4), "s (min", format(min(raw), digits = 4), ")\n")
  cat("  cfa(sample.cov) median", format(median(cov_only), digits = 4), "s (min", format(min(cov_only), digits = 4), ")\n")
}
