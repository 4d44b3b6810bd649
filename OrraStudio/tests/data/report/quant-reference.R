# Reference figures for quant-fixture.csv (R 4.2, psych 2.2.9, utf8).
# Run: Rscript quant-reference.R
suppressMessages(library(psych))
d <- read.csv("quant-fixture.csv", colClasses = "character", na.strings = character(0),
              strip.white = FALSE, encoding = "UTF-8")
num <- function(x) { x <- trimws(x); suppressWarnings(as.numeric(ifelse(tolower(x) %in% c("", "na", "n/a"), NA, x))) }
f <- function(x, d) formatC(x, format = "f", digits = d)

stress <- num(d$Stress)
cat(sprintf("Stress: M = %s, SD = %s, n = %d\n", f(mean(stress, na.rm = TRUE), 2), f(sd(stress, na.rm = TRUE), 2), sum(!is.na(stress))))

# Descriptive groups: trimmed, NFC, markers and blanks dropped, code-point order.
school <- utf8::utf8_normalize(trimws(d$School))
keep <- !(tolower(school) %in% c("", "na", "n/a")) & !is.na(stress)
g <- school[keep]; v <- stress[keep]
for (lab in sort(unique(g), method = "radix")) {
  x <- v[g == lab]
  cat(sprintf("  School = %s: M = %s, SD = %s, n = %d\n", lab, f(mean(x), 2), f(sd(x), 2), length(x)))
}

# psych::alpha, listwise deletion
items <- na.omit(data.frame(lapply(d[c("Q1", "Q2", "Q3", "Q4")], num)))
cat("alpha", f(psych::alpha(items)$total$raw_alpha, 6), "cases", nrow(items), "\n")

anova_line <- function(y, g) {
  ok <- !is.na(y); y <- y[ok]; g <- factor(g[ok])
  s <- summary(aov(y ~ g))[[1]]
  eta <- s[1, "Sum Sq"] / sum(s[, "Sum Sq"])
  cat(sprintf("aov F(%d, %d) = %.6f, p = %.6f, eta2 = %.6f\n", s[1, "Df"], s[2, "Df"], s[1, "F value"], s[1, "Pr(>F)"], eta))
  bf <- anova(lm(abs(y - ave(y, g, FUN = median)) ~ g))
  cat(sprintf("Brown-Forsythe Levene p = %.6f\n", bf[1, "Pr(>F)"]))
  w <- oneway.test(y ~ g, var.equal = FALSE)
  cat(sprintf("welch F(%.4f, %.6f) = %.6f, p = %.6f\n", w$parameter[1], w$parameter[2], w$statistic, w$p.value))
  for (lab in levels(g)) { x <- y[g == lab]; cat(sprintf("  %s: M = %s, SD = %s, n = %d\n", lab, f(mean(x), 2), f(sd(x), 2), length(x))) }
}
cat("-- Stress by Program\n"); anova_line(stress, d$Program)
# School groups as the descriptive groups above: both spellings of "Östra" are one group.
cat("-- Stress by School\n"); anova_line(v, g)
cat("-- Spread by Program\n"); anova_line(num(d$Spread), d$Program)

level <- num(d$Level)
k <- kruskal.test(level ~ factor(d$Program))
n <- length(level); kk <- 3
cat(sprintf("-- Level by Program\nkruskal H(%d) = %.6f, p = %.6f, eps2 = %.6f\n", k$parameter, k$statistic, k$p.value,
            max(0, (k$statistic - kk + 1) / (n - kk))))
