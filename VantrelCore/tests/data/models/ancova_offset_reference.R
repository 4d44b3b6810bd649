# Reference figures of PivotedSums.ANCOVAAdjustedMeansDoNotDependOnWhereACovariateLies
# (VantrelCore/tests/PivotedSumsTests.cpp). R 4.2, base only:
#   Rscript ancova_offset_reference.R
# Adjusted means are predictions at the covariates' means, so they do not
# depend on where a covariate lies: the figures at offset 0 hold at every
# offset the test moves x (and y) to: every value is a multiple of 1/64,
# exact at +1e13.
i <- 0:59
x <- ((i * 29) %% 41) / 16
z <- ((i * 13) %% 17) / 8
g <- factor(paste0("g", i %% 3), levels = c("g0", "g1", "g2"))
effect <- c(0, 0.75, -0.375)[i %% 3 + 1]
y <- 5 + 1.5 * x - 0.5 * z + effect + ((i * 7) %% 5) / 4
full <- lm(y ~ g + x + z)
reduced <- lm(y ~ x + z)
adjusted <- predict(full, newdata = data.frame(g = levels(g), x = mean(x), z = mean(z)))
test <- anova(reduced, full)
options(digits = 17)
cat(sprintf("adjusted %s %.17g\n", levels(g), adjusted), sep = "")
cat(sprintf("raw %s %.17g\n", levels(g), tapply(y, g, mean)), sep = "")
cat(sprintf("F %.17g p %.17g\n", test$F[2], test$`Pr(>F)`[2]))
cat(sprintf("x slope %.17g z slope %.17g\n", coef(full)[["x"]], coef(full)[["z"]]))
# The standardized slopes of the regression of y on x and z (coefficient ×
# sd(predictor) / sd(y)), which do not depend on where x lies either.
ols <- lm(y ~ x + z)
cat(sprintf("standardized x %.17g z %.17g\n", coef(ols)[["x"]] * sd(x) / sd(y), coef(ols)[["z"]] * sd(z) / sd(y)))
# The variance inflation factor of x and z (the same for both with two predictors).
cat(sprintf("vif %.17g\n", 1 / (1 - summary(lm(x ~ z))$r.squared)))
