# Five teams' grade point averages, two of them (Delta, three members, all
# 3.3; Elm, two members, all 2.7) giving one value each, written as
# groups-equal-decimals.csv, and what R makes of it, frozen into
# OrraStudio/tests/ui/QuantGroupCompareScreenTests.cpp (R 4.2):
#   Rscript groups-equal-decimals.R
#
# R's var(c(3.3, 3.3, 3.3)) is exactly 0, so oneway.test(var.equal = FALSE)
# gives NaN on all five teams (Delta's and Elm's weights n / s^2 are
# infinite); on the three teams that vary it gives the Welch test the screen
# shows. The median-centred Levene test (Brown-Forsythe) flags the unequal
# spreads, so Welch's test is the one selected; eta squared and N are those
# of the teams it compared (the classic ANOVA of Aspen, Birch and Cedar).
options(digits = 15)
set.seed(20271222)
gpa <- function(n, centre, spread) pmin(4, pmax(0, round(rnorm(n, centre, spread), 1)))
team <- c(rep("Aspen", 8), rep("Birch", 9), rep("Cedar", 7), rep("Delta", 3), rep("Elm", 2))
score <- c(gpa(8, 3.0, 0.2), gpa(9, 3.1, 0.4), gpa(7, 2.9, 1.0), rep(3.3, 3), rep(2.7, 2))
write.csv(data.frame(team, gpa = score), "groups-equal-decimals.csv", row.names = FALSE)

d <- read.csv("groups-equal-decimals.csv")
stopifnot(var(d$gpa[d$team == "Delta"]) == 0, var(d$gpa[d$team == "Elm"]) == 0)
all <- suppressWarnings(oneway.test(gpa ~ team, d))
cat("all five: F", all$statistic, "df", all$parameter, "p", all$p.value, "\n")
varying <- oneway.test(gpa ~ team, subset(d, team %in% c("Aspen", "Birch", "Cedar")))
cat("Aspen, Birch, Cedar: F", varying$statistic, "df", varying$parameter, "p", varying$p.value, "\n")
deviation <- abs(d$gpa - ave(d$gpa, d$team, FUN = median))
cat("Brown-Forsythe (median Levene) p", oneway.test(deviation ~ d$team, var.equal = TRUE)$p.value, "\n")
compared <- subset(d, team %in% c("Aspen", "Birch", "Cedar"))
ss <- summary(aov(gpa ~ team, compared))[[1]][["Sum Sq"]]
cat("eta squared of Aspen, Birch and Cedar", ss[1] / sum(ss), "\n")
cat("N of Aspen, Birch and Cedar", nrow(compared), "\n")
