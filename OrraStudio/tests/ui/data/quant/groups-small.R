# Four teams with Unicode labels, one of two members, spreads unequal enough
# that Welch ANOVA and Games-Howell are chosen, written as groups-small.csv
# (UTF-8), and Games-Howell by hand for every pair, frozen into
# OrraStudio/tests/ui/QuantGroupCompareScreenTests.cpp (R 4.2):
#   Rscript groups-small.R
#
# For the pair (i, j): a = s^2 / n, df = (a_i + a_j)^2 / (a_i^2 / (n_i - 1) +
# a_j^2 / (n_j - 1)), q = |m_i - m_j| / sqrt((a_i + a_j) / 2),
# p = ptukey(q, 4, df, lower.tail = FALSE). ptukey needs df >= 2: it gives
# NaN for the three pairs with Ñandú-Team (df near 1), which no
# studentized-range test can take.
options(digits = 15)
set.seed(20270224)
team <- c(rep("Café Nord", 12), rep("Øresund", 15), rep("Zürich-Süd", 10), rep("Ñandú-Team", 2))
score <- round(c(rnorm(12, 20, 1), rnorm(15, 23, 4), rnorm(10, 26, 7), c(18, 31)), 1)
write.csv(data.frame(team, score), "groups-small.csv", row.names = FALSE, fileEncoding = "UTF-8")

d <- read.csv("groups-small.csv", encoding = "UTF-8")
levels <- unique(d$team)
cat("welch F", oneway.test(score ~ team, d)$statistic, "p", oneway.test(score ~ team, d)$p.value, "\n")
for (i in 1:3) for (j in (i + 1):4) {
  x <- d$score[d$team == levels[i]]; y <- d$score[d$team == levels[j]]
  a <- var(x) / length(x); b <- var(y) / length(y)
  df <- (a + b)^2 / (a^2 / (length(x) - 1) + b^2 / (length(y) - 1))
  q <- abs(mean(x) - mean(y)) / sqrt((a + b) / 2)
  p <- suppressWarnings(ptukey(q, 4, df, lower.tail = FALSE))
  cat(levels[i], "|", levels[j], "| diff", mean(x) - mean(y), "df", df, "q", q, "p", p, "\n")
}
