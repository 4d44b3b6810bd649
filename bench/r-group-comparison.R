# Times R's one-way group comparison on the 8-group data of
# group_comparison_bench (1,000,000 rows): aov + oneway.test + kruskal.test +
# TukeyHSD, the work GroupComparisonEngine::analyze does. Write the data first:
#   VANTREL_BENCH_GROUPS_CSV=/tmp/groups.csv build-bench/bench/group_comparison_bench
#   Rscript bench/r-group-comparison.R /tmp/groups.csv
args <- commandArgs(trailingOnly = TRUE)
d <- read.csv(if (length(args)) args[[1]] else "/tmp/groups.csv", stringsAsFactors = TRUE)
d <- d[!is.na(d$y), ]
stopifnot(nlevels(d$g) == 8)
run <- function() {
  fit <- aov(y ~ g, data = d)
  s <- summary(fit)
  w <- oneway.test(y ~ g, data = d, var.equal = FALSE)
  k <- kruskal.test(y ~ g, data = d)
  t <- TukeyHSD(fit)
  list(s = s, w = w, k = k, t = t)
}
times <- replicate(3, system.time(r <<- run())[["elapsed"]])
cat("aov F", format(r$s[[1]]$`F value`[1], digits = 15), " Welch F", format(unname(r$w$statistic), digits = 15),
    " Kruskal-Wallis H", format(unname(r$k$statistic), digits = 15), "\n")
cat("elapsed seconds (3 runs):", format(times, digits = 4), "median", format(median(times), digits = 4), "\n")
