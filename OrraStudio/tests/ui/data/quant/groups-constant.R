# Four units answering a 1-7 rating, two of them (Z1, Z2, three members each)
# all giving one answer, written as groups-constant.csv, and what R makes of
# it, frozen into OrraStudio/tests/ui/QuantGroupCompareScreenTests.cpp
# (R 4.2):
#   Rscript groups-constant.R
#
# oneway.test(var.equal = FALSE) weighs each group by n / s^2, infinite for a
# group without variation: on all four units it gives NaN. On U1 and U2, the
# units that vary, it gives the Welch test the screen shows. The
# median-centred Levene test (Brown-Forsythe) flags the unequal spreads, so
# Welch's test is the one selected; eta squared and N are those of the units
# it compared (the classic ANOVA of U1 and U2), not of all four.
options(digits = 15)
set.seed(20271214)
rating <- function(n, centre, spread) pmin(7, pmax(1, round(rnorm(n, centre, spread))))
unit <- c(rep("U1", 14), rep("U2", 16), rep("Z1", 3), rep("Z2", 3))
score <- c(rating(14, 3.2, 1.3), rating(16, 3.8, 1.8), rep(7, 3), rep(6, 3))
write.csv(data.frame(unit, score), "groups-constant.csv", row.names = FALSE)

d <- read.csv("groups-constant.csv")
all <- oneway.test(score ~ unit, d)
cat("all four: F", all$statistic, "df", all$parameter, "p", all$p.value, "\n")
varying <- oneway.test(score ~ unit, subset(d, unit %in% c("U1", "U2")))
cat("U1, U2: F", varying$statistic, "df", varying$parameter, "p", varying$p.value, "\n")
deviation <- abs(d$score - ave(d$score, d$unit, FUN = median))
cat("Brown-Forsythe (median Levene) p", oneway.test(deviation ~ d$unit, var.equal = TRUE)$p.value, "\n")
compared <- subset(d, unit %in% c("U1", "U2"))
ss <- summary(aov(score ~ unit, compared))[[1]][["Sum Sq"]]
cat("eta squared of U1 and U2", ss[1] / sum(ss), "\n")
cat("N of U1 and U2", nrow(compared), "\n")
