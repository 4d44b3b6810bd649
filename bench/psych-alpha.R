# Times psych::alpha and a plain base-R alpha (cov plus the item statistics
# reliability_bench reports: item means and SDs, corrected item-total r,
# alpha if deleted, inter-item r, scale scores) on the item matrix of
# reliability_bench (30 items x 200,000 cases). Write the data first:
#   VANTREL_BENCH_ITEMS_CSV=/tmp/items.csv build/bench/reliability_bench
#   Rscript bench/psych-alpha.R /tmp/items.csv [runs]
suppressMessages(library(psych))
args <- commandArgs(trailingOnly = TRUE)
items <- read.csv(if (length(args)) args[[1]] else "/tmp/items.csv")
runs <- if (length(args) > 1) as.integer(args[[2]]) else 3
stopifnot(ncol(items) == 30, nrow(items) == 200000)

baseAlpha <- function(x) {
  x <- as.matrix(x)
  x <- x[complete.cases(x), , drop = FALSE]
  k <- ncol(x)
  C <- cov(x)
  total <- rowSums(x)
  vt <- var(total)
  alpha <- k / (k - 1) * (1 - sum(diag(C)) / vt)
  withTotal <- rowSums(C)
  restVar <- vt - 2 * withTotal + diag(C)
  rDrop <- (withTotal - diag(C)) / sqrt(diag(C) * restVar)
  alphaDrop <- (k - 1) / (k - 2) * (1 - (sum(diag(C)) - diag(C)) / restVar)
  list(alpha = alpha, means = colMeans(x), sds = sqrt(diag(C)), rDrop = rDrop, alphaDrop = alphaDrop,
       r = cov2cor(C), scoreMean = mean(total / k), scoreSD = sd(total / k))
}

base <- replicate(runs, system.time(b <<- baseAlpha(items))[["elapsed"]])
cat("base-R alpha", format(b$alpha, digits = 15), "\n")
cat("base-R elapsed seconds (", runs, " runs): ", paste(format(base, digits = 4), collapse = " "),
    " median ", format(median(base), digits = 4), "\n", sep = "")
if (!identical(Sys.getenv("SKIP_PSYCH"), "1")) {
  times <- replicate(3, system.time(a <<- psych::alpha(items, check.keys = FALSE, warnings = FALSE))[["elapsed"]])
  cat("psych::alpha raw_alpha", format(a$total$raw_alpha, digits = 15), "\n")
  cat("elapsed seconds (3 runs):", format(times, digits = 4), "median", format(median(times), digits = 4), "\n")
}
