# Times psych::alpha on the item matrix of reliability_bench (30 items x
# 200,000 cases). Write the data first:
#   VANTREL_BENCH_ITEMS_CSV=/tmp/items.csv build/bench/reliability_bench
#   Rscript bench/psych-alpha.R /tmp/items.csv
suppressMessages(library(psych))
args <- commandArgs(trailingOnly = TRUE)
items <- read.csv(if (length(args)) args[[1]] else "/tmp/items.csv")
stopifnot(ncol(items) == 30, nrow(items) == 200000)
times <- replicate(3, system.time(a <<- psych::alpha(items, check.keys = FALSE, warnings = FALSE))[["elapsed"]])
cat("psych::alpha raw_alpha", format(a$total$raw_alpha, digits = 15), "\n")
cat("elapsed seconds (3 runs):", format(times, digits = 4), "median", format(median(times), digits = 4), "\n")
