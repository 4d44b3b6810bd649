# Reference values for FactorAnalyzerTests.cpp, OmegaReliabilityTests.cpp and
# PrincipalComponentsTests.cpp: R 4.2 (stats) with psych 2.2.9 and MASS 7.3-58.2.
# Run: Rscript latent_reference.R > latent_reference.inc
suppressMessages({ library(psych); library(MASS) })
num <- function(v) paste(sprintf("%.17g", v), collapse = ", ")
rows <- function(name, m) cat(sprintf("const std::vector<std::vector<double>> %s = {\n%s};\n", name,
                                     paste(apply(m, 1, function(r) sprintf("    {%s},\n", num(r))), collapse = "")))
# Column k negated when its largest-magnitude entry is negative.
signRule <- function(a) { for (k in seq_len(ncol(a))) if (a[which.max(abs(a[, k])), k] < 0) a[, k] <- -a[, k]; a }

set.seed(1313)
n <- 300
f1 <- rnorm(n); f2 <- rnorm(n)
two <- round(cbind(0.8 * f1 + rnorm(n, sd = 0.6), 0.7 * f1 + rnorm(n, sd = 0.7), 0.6 * f1 + 0.2 * f2 + rnorm(n, sd = 0.7),
                   0.75 * f2 + rnorm(n, sd = 0.6), 0.65 * f2 + rnorm(n, sd = 0.7), 0.2 * f1 + 0.7 * f2 + rnorm(n, sd = 0.6)), 3)
cat("// six items on two factors, 300 rows (set.seed(1313))\n")
rows("kTwoFactorRows", two)
pa <- function(x, m) fa(x, m, fm = "pa", rotate = "none", SMC = TRUE, max.iter = 1000, min.err = 1e-12, warnings = FALSE)
fit2 <- pa(two, 2); fit1 <- pa(two, 1)
cat("// fa(x, m, fm = \"pa\", rotate = \"none\", SMC = TRUE, max.iter = 1000, min.err = 1e-12): loadings row-major, sign rule\n")
cat(sprintf("const std::vector<double> kPaLoadings2 = {%s};\n", num(t(signRule(unclass(fit2$loadings))))))
cat(sprintf("const std::vector<double> kPaLoadings1 = {%s};\n", num(signRule(unclass(fit1$loadings)))))
cat(sprintf("const std::vector<double> kPaCommunalities2 = {%s};\n", num(fit2$communality)))
L <- unclass(fit2$loadings)
cat("// varimax(L, normalize = TRUE, eps = 1e-12)$loadings for L = the two-factor loadings above as fa gave them\n")
cat(sprintf("const std::vector<double> kVarimaxInput = {%s};\n", num(t(L))))
cat(sprintf("const std::vector<double> kVarimaxLoadings = {%s};\n", num(t(unclass(varimax(L, normalize = TRUE, eps = 1e-12)$loadings)))))

# One factor, congeneric: omega = (sum l)^2 / ((sum l)^2 + sum(1 - l^2)) on fa's loadings; alpha from psych::alpha.
g <- rnorm(200)
cong <- round(sapply(c(0.9, 0.8, 0.6, 0.5, 0.3), function(l) l * g + rnorm(200, sd = sqrt(1 - l^2))) * 2 + 5, 2)
cat("// five congeneric items, 200 rows\n")
rows("kCongenericRows", cong)
l <- as.vector(pa(cong, 1)$loadings); if (sum(l > 0) * 2 < length(l)) l <- -l
cat(sprintf("const std::vector<double> kOmegaLoadings = {%s};\n", num(l)))
cat(sprintf("const double kOmegaTotal = %s; // (sum l)^2 / ((sum l)^2 + sum(1 - l^2))\n", num(sum(l)^2 / (sum(l)^2 + sum(1 - l^2)))))
cat(sprintf("const double kRawAlpha = %s; // psych::alpha(x)$total$raw_alpha\n", num(psych::alpha(cong, warnings = FALSE)$total$raw_alpha)))

# Heywood: three items whose sample correlation is exactly R (mvrnorm(empirical = TRUE)); one factor needs r12 r13 / r23 = 1.5.
R <- matrix(c(1, 0.9, 0.5, 0.9, 1, 0.3, 0.5, 0.3, 1), 3)
cat("// mvrnorm(200, 0, R, empirical = TRUE) with R = [1 .9 .5; .9 1 .3; .5 .3 1]\n")
rows("kHeywoodRows", mvrnorm(200, rep(0, 3), R, empirical = TRUE))

p <- prcomp(two, scale. = TRUE)
v <- p$rotation; s <- rep(1, ncol(v)); for (k in seq_len(ncol(v))) if (v[which.max(abs(v[, k])), k] < 0) s[k] <- -1
cat("// prcomp(x, scale. = TRUE): sdev^2; rotation * sdev and x after the sign rule (row-major; first 5 score rows)\n")
cat(sprintf("const std::vector<double> kPcaEigenvalues = {%s};\n", num(p$sdev^2)))
cat(sprintf("const std::vector<double> kPcaLoadings = {%s};\n", num(t(sweep(v, 2, s * p$sdev, `*`)))))
cat(sprintf("const std::vector<double> kPcaScores = {%s};\n", num(t(sweep(p$x, 2, s, `*`)[1:5, ]))))
