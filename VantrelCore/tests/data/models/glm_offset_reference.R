# Logistic and Poisson regression with the predictor moved far from zero
# (PivotedSumsTests.cpp, GeneralizedLinearModelsDoNotDependOnWhereThePredictorLies),
# R 4.2: Rscript glm_offset_reference.R
# The figures at offset 0; the engine must give the same deviance with the
# predictor at +1.7e12 and +1e13 (the slope is the same, the intercept moves).
i <- 0:59
x <- ((i * 29) %% 41) / 16
y <- as.numeric(((i * 7) %% 5 + ifelse(x > 1.25, 2, 0)) >= 3)
cnt <- ((i * 11) %% 4) + ifelse(x > 1.5, 1, 0)
l <- glm(y ~ x, family = binomial)
p <- glm(cnt ~ x, family = poisson)
print(c(deviance(l), coef(l)), digits = 17)
# 72.2652986606976242 -1.0238136358553664 1.1472137068195831
print(c(deviance(p), coef(p)), digits = 17)
# 49.31465025613203323 0.41414142353619304 0.17709374577691731
