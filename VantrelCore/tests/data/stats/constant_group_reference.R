# Data frames shipped with R in which a group has no variation, written as
# constant-group/<name>.csv (the outcome, then the group, under their names in
# R), and the effect size R gives beside the test the group comparison
# selects, over the groups that test compared
# (GroupComparisonEffectSizeTests.cpp), R 4.2 with carData and MASS:
#   Rscript constant_group_reference.R > constant_group_reference.out
#
# The selection follows the engine's rule: the median-centred Levene test
# (Brown-Forsythe) at p < .05 selects Welch's test, else the classic ANOVA;
# with every group constant neither exists and Kruskal-Wallis is selected.
# oneway.test(var.equal = FALSE) is NaN with a constant group (its weight
# n / s^2 is infinite), so Welch's test compares the groups that vary, and
# its eta and omega squared are those of summary(aov()) on those groups. The
# classic ANOVA and Kruskal-Wallis compare every group. Epsilon squared is
# (H - k + 1) / (N - k) of kruskal.test.
#
# The pairwise rows take the groups of "lane": every procedure's standardized
# difference of each pair with the constant group MC, by its formula in R.
suppressMessages({library(carData); library(MASS)})
options(digits = 15)
here <- "constant-group"
dir.create(here, showWarnings = FALSE)

# Each frame's outcome and group under their names in R.
frames <- list(
  chile = na.omit(carData::Chile)[c("population", "region")],
  shoulder = na.omit(carData::Highway1)[c("shld", "htype")],
  potassium = na.omit(MASS::fgl)[c("K", "type")],
  lane = na.omit(carData::Highway1)[c("lane", "htype")],
  sodium = na.omit(MASS::UScereal)[c("sodium", "vitamins")],
  co2type = transform(datasets::CO2, Type = as.numeric(Type))[c("Type", "Plant")]
)

effects <- function(d) {
  ss <- summary(aov(y ~ g, d))[[1]]
  eta <- ss[["Sum Sq"]][1] / sum(ss[["Sum Sq"]])
  msw <- ss[["Mean Sq"]][2]
  omega <- max(0, (ss[["Sum Sq"]][1] - ss[["Df"]][1] * msw) / (sum(ss[["Sum Sq"]]) + msw))
  c(F = ss[["F value"]][1], p = ss[["Pr(>F)"]][1], eta = eta, omega = omega)
}

for (name in names(frames)) {
  write.csv(frames[[name]], file.path(here, paste0(name, ".csv")), row.names = FALSE)
  d <- setNames(read.csv(file.path(here, paste0(name, ".csv"))), c("y", "g"))
  spread <- tapply(d$y, d$g, var)
  varying <- names(spread)[spread > 0]
  deviation <- abs(d$y - ave(d$y, d$g, FUN = median))
  levene <- if (length(varying) > 0) oneway.test(deviation ~ d$g, var.equal = TRUE)$p.value else NA
  kw <- kruskal.test(y ~ g, d)
  k <- length(unique(d$g))
  epsilon <- max(0, (kw$statistic - k + 1) / (nrow(d) - k))
  cat(name, ": N", nrow(d), "groups", k, "constant", paste(names(spread)[spread == 0], collapse = " "),
      "levene p", levene, "\n")
  cat("  kruskal H", kw$statistic, "p", kw$p.value, "epsilon", epsilon, "\n")
  if (length(varying) == 0) next
  all <- effects(d)
  cat("  classic (all groups): F", all["F"], "p", all["p"], "eta", all["eta"], "omega", all["omega"], "\n")
  compared <- subset(d, g %in% varying)
  w <- oneway.test(y ~ g, compared)
  mine <- effects(compared)
  cat("  welch on", paste(varying, collapse = " "), ": F", w$statistic, "df", w$parameter, "p", w$p.value,
      "N", nrow(compared), "\n")
  cat("  classic (groups welch compared): eta", mine["eta"], "omega", mine["omega"], "\n")
}

# Pairs with the constant group MC (values 2, 2) in "lane".
d <- setNames(read.csv(file.path(here, "lane.csv")), c("y", "g"))
ss <- summary(aov(y ~ g, d))[[1]]
msw <- ss[["Mean Sq"]][2]; dfw <- ss[["Df"]][2]
j <- function(d, df) d * (1 - 3 / (4 * df - 1))
mc <- d$y[d$g == "MC"]
for (other in c("FAI", "MA", "PA")) {
  x <- d$y[d$g == other]
  a <- if (other < "MC") x else mc
  b <- if (other < "MC") mc else x
  diff <- mean(a) - mean(b)
  pooled <- ((length(a) - 1) * var(a) + (length(b) - 1) * var(b)) / (length(a) + length(b) - 2)
  welchDf <- (var(a) / length(a) + var(b) / length(b))^2 /
    ((var(a) / length(a))^2 / (length(a) - 1) + (var(b) / length(b))^2 / (length(b) - 1))
  tukey <- diff / sqrt(msw)
  gh <- diff / sqrt((var(a) + var(b)) / 2)
  t <- diff / sqrt(pooled)
  cat(if (other < "MC") paste(other, "vs MC") else paste("MC vs", other), ": diff", diff,
      "tukey d", tukey, "g", j(tukey, dfw),
      "games-howell d", gh, "g", j(gh, welchDf),
      "pairwise t d", t, "g pooled", j(t, length(a) + length(b) - 2), "g welch", j(t, welchDf), "\n")
}
