# Reference figures for the group comparison on labels typed in two Unicode
# spellings (GroupComparisonEngineTests.cpp). The engine is given some
# "Montréal" and "Québec" cells in decomposed form (e + U+0301); canonically
# they are the same label, so R gets every label composed: four groups.
# Run from this folder with R 4.2:
#   Rscript canonical_groups_reference.R > canonical_groups_reference.out
d <- list(
  Gatineau = c(41.5, 44.0, 39.8, 46.2, 43.1, 40.7, 45.5, 42.9, 44.8),
  Laval    = c(47.2, 49.9, 45.1, 50.4, 48.8, 46.3, 51.0, 47.7, 49.1, 48.0),
  "Montréal" = c(52.3, 55.1, 50.8, 53.9, 56.4, 51.7, 54.2, 52.9, 55.8, 53.0, 50.2, 54.7),
  "Québec" = c(44.9, 47.3, 43.2, 46.8, 45.5, 48.1, 44.0, 46.1)
)
long <- data.frame(y = unlist(d, use.names = FALSE),
                   g = factor(rep(names(d), lengths(d)), levels = names(d)))
s <- summary(aov(y ~ g, data = long))[[1]]
p <- function(label, x) cat(sprintf("%s %.17g\n", label, x))
p("aov.dfBetween", s$Df[1]); p("aov.dfWithin", s$Df[2])
p("aov.F", s$`F value`[1]); p("aov.p", s$`Pr(>F)`[1])
