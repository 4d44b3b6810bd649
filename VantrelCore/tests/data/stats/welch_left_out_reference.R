# Reference figures for the groups Welch's test leaves out
# (GroupComparisonOmnibusTests.cpp, GroupComparisonEngineTests.cpp), R 4.2:
#   Rscript welch_left_out_reference.R
#
# oneway.test(var.equal = FALSE) weighs a group by n / s^2, infinite for a
# group without variation, and gives NaN when one takes part. The engine
# leaves such groups out and names them; its figures are R's on the groups
# that vary.
options(digits = 15)
welch <- function(groups) {
  d <- data.frame(y = unlist(groups), g = rep(names(groups), lengths(groups)))
  r <- suppressWarnings(oneway.test(y ~ g, d))
  cat("  F", r$statistic, "df", r$parameter, "p", r$p.value, "\n")
}
median_levene_p <- function(groups) {
  d <- data.frame(y = unlist(groups), g = rep(names(groups), lengths(groups)))
  deviation <- abs(d$y - ave(d$y, d$g, FUN = median))
  oneway.test(deviation ~ d$g, var.equal = TRUE)$p.value
}

three <- list(A = c(1, 2, 3, 4, 5), B = c(3, 4, 5, 6, 8), C = c(7, 7, 7))
cat("A, B, C (C constant):\n"); welch(three)
cat("A, B:\n"); welch(three[c("A", "B")])

# The driver's data: two sites that vary and two that gave one answer each.
sites <- list(North = c(2, 4, 3, 5, 1, 4, 3, 2), South = c(4, 6, 3, 7, 5, 2, 6, 7),
              East = c(7, 7, 7), West = c(1, 1, 1))
cat("four sites:\n"); welch(sites)
cat("North, South:\n"); welch(sites[c("North", "South")])
cat("Brown-Forsythe (median Levene) p on all four", median_levene_p(sites), "\n")
