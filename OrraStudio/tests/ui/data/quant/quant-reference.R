# Reference figures for the quantitative screen tests (R 4.2, psych 2.2.9):
#   Rscript quant-reference.R
suppressMessages(library(psych))
options(digits = 15)

d <- read.csv("descriptives.csv", colClasses = "character", na.strings = character(0))
x <- suppressWarnings(as.numeric(d$score))
x <- x[!is.na(x)]
cat("descriptives: n", length(x), "mean", mean(x), "median", median(x), "sd", sd(x),
    "min", min(x), "max", max(x), "skew", psych::skew(x, type = 2),
    "ci", t.test(x)$conf.int, "\n")
print(describeBy(as.numeric(d$score), trimws(d$team), mat = TRUE)[, c("group1", "n", "mean", "sd")])

oneway <- function(file, group) {
  g <- read.csv(file)
  f <- as.formula(paste("score ~", group))
  classic <- oneway.test(f, g, var.equal = TRUE)
  welch <- oneway.test(f, g, var.equal = FALSE)
  ss <- summary(aov(f, g))[[1]][["Sum Sq"]]
  cat(file, "classic F", classic$statistic, "p", classic$p.value,
      "welch F", welch$statistic, "p", welch$p.value, "eta2", ss[1] / sum(ss), "\n")
}
oneway("groups-classic.csv", "region")
oneway("groups-welch.csv", "arm")

r <- read.csv("reliability.csv")
a <- psych::alpha(r)
cat("alpha", a$total$raw_alpha, "average_r", a$total$average_r, "\n")
cat("r.drop", a$item.stats$r.drop, "\n")
cat("alpha.drop", a$alpha.drop$raw_alpha, "\n")
cat("item mean", a$item.stats$mean, "\n")
cat("item sd", a$item.stats$sd, "\n")

k <- read.csv("kruskal.csv")
kw <- kruskal.test(score ~ arm, k)
h <- unname(kw$statistic)
cat("kruskal H", h, "p", kw$p.value, "epsilon2", (h - 3 + 1) / (nrow(k) - 3), "\n")
