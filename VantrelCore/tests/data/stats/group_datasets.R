# Shared datasets of the one-way group comparison tests.
#
# Each dataset is a named list of numeric vectors, one per group, in the
# order the engine receives them. `as_long(d)` turns one into the long form
# (y, g) that aov, oneway.test, kruskal.test and friends expect; the factor
# levels keep the list order.
#
# Use: source("group_datasets.R") from this folder. Helpers may add datasets
# below; existing ones are not edited (the frozen test tables depend on them).

as_long <- function(d) {
  data.frame(y = unlist(d, use.names = FALSE),
             g = factor(rep(names(d), lengths(d)), levels = names(d)))
}

group_datasets <- list()

# ---- omnibus tests (Welch, Brown-Forsythe F*, Kruskal-Wallis, effect sizes) ----

# Three groups of five, distinct values.
group_datasets$balanced <- list(
  A = c(4.1, 5.3, 6.2, 5.8, 4.9),
  B = c(6.8, 7.4, 5.9, 8.1, 7.0),
  C = c(5.2, 4.4, 6.0, 5.5, 4.7)
)

# Four groups of different sizes.
group_datasets$unbalanced <- list(
  North = c(12.5, 14.1, 13.3),
  South = c(15.2, 16.8, 14.9, 17.5, 16.1, 15.7),
  East  = c(11.9, 13.6, 12.2, 14.4),
  West  = c(13.8, 15.1, 12.7, 14.6, 16.3, 13.2, 15.9, 14.0)
)

# Very different spreads (and sizes): Welch and classic ANOVA disagree.
group_datasets$unequal_variances <- list(
  Tight  = c(10.1, 10.3, 9.9, 10.0, 10.2, 10.1, 9.8, 10.4),
  Medium = c(11.5, 9.2, 12.8, 10.4, 13.1, 8.9),
  Wide   = c(4.0, 19.5, 8.2, 25.1, 12.7, 1.3, 16.8, 22.4, 6.6, 14.9)
)

# Rating-scale answers with many ties.
group_datasets$ties <- list(
  Low  = c(1, 2, 2, 3, 3, 3, 2, 1, 4, 2),
  Mid  = c(3, 3, 4, 2, 3, 4, 5, 3),
  High = c(4, 5, 5, 4, 3, 5, 4, 5, 5)
)

# Eight groups of sizes 3 to 7.
group_datasets$eight_groups <- list(
  G1 = c(20.1, 22.4, 19.8, 21.5),
  G2 = c(23.2, 24.8, 22.1, 25.0, 23.9),
  G3 = c(18.7, 19.9, 17.6),
  G4 = c(21.0, 22.2, 20.4, 23.1, 21.8, 22.6),
  G5 = c(26.3, 24.9, 27.4, 25.8),
  G6 = c(19.5, 20.8, 18.9, 21.7, 20.2, 19.1, 22.0),
  G7 = c(24.0, 22.7, 23.5),
  G8 = c(21.9, 20.6, 22.8, 23.4, 21.2)
)

# One group with a single value: every test leaves it out, so R is run on
# `single_value_group_kept`.
group_datasets$single_value_group <- list(
  A = c(3.2, 4.5, 3.9, 5.1, 4.4),
  B = c(6.1, 5.4, 6.8, 5.9),
  Solo = c(9.0),
  C = c(4.8, 5.6, 5.0, 6.3, 5.2, 4.9)
)
group_datasets$single_value_group_kept <- group_datasets$single_value_group[c("A", "B", "C")]

# One constant group: Welch and Brown-Forsythe leave it out (zero variance),
# Kruskal-Wallis keeps it (R: `constant_group` for Kruskal-Wallis,
# `constant_group_varying` for Welch and Brown-Forsythe).
group_datasets$constant_group <- list(
  A = c(2.5, 3.1, 2.8, 3.6),
  Flat = c(4, 4, 4, 4, 4),
  B = c(3.9, 4.6, 5.2, 4.1, 4.8)
)
group_datasets$constant_group_varying <- group_datasets$constant_group[c("A", "B")]
