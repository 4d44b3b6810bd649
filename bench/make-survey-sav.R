# Writes the SPSS benchmark file (500,000 cases x 30 variables: 20 Likert items
# with value labels, 5 doubles with decimals, 2 dates, 3 short strings) and
# times haven::read_sav on it (median of 5).
# Run: Rscript bench/make-survey-sav.R bench/data/survey-500k.sav
library(haven)
args <- commandArgs(trailingOnly = TRUE)
path <- if (length(args)) args[1] else "bench/data/survey-500k.sav"
n <- 500000
if (!file.exists(path)) {
  set.seed(1)
  df <- data.frame(id = seq_len(n))
  for (i in 1:19) df[[sprintf("item%02d", i)]] <- labelled_spss(sample(c(1:5, -99), n, TRUE),
      labels = c(low = 1, high = 5, refused = -99), na_values = -99)
  for (i in 1:5) df[[sprintf("x%d", i)]] <- round(rnorm(n, 50, 10), 2)
  for (i in 1:2) df[[sprintf("d%d", i)]] <- as.Date("2000-01-01") + sample(0:9000, n, TRUE)
  for (i in 1:3) df[[sprintf("s%d", i)]] <- sample(c("yes", "no", "Zürich", "maybe later"), n, TRUE)
  write_sav(df, path, compress = "byte")
}
times <- replicate(5, system.time(read_sav(path, user_na = TRUE))[["elapsed"]])
cat(sprintf("haven::read_sav: median %.0f ms (%s)\n", 1000 * median(times), path))
