# Writes the haven fixtures of the SPSS reader tests and prints what
# haven::read_sav(user_na = TRUE) reads back (the frozen expectations).
# Run: Rscript make-fixtures.R   (R 4.x, haven 2.5.1)
library(haven)
long <- paste0(strrep("0123456789", 60), "END")           # 603 bytes: three segments
df <- data.frame(id = c(1, 2, 3, 4))
df$score <- c(2.5, 3, -0.125, NA)
df[["Größe"]] <- c("Größe", "café", "", "x")
attr(df[["Größe"]], "label") <- "Körpergröße"
df$answer <- labelled_spss(c(1, 2, -99, NA), labels = c(Yes = 1, No = 2, Refused = -99),
                           na_values = -99, label = "Answer")
df$rating <- labelled_spss(c(5, 95, 99, 100), na_range = c(90, 99))
df$when <- as.Date(c("1994-09-26", "2024-02-29", NA, "1583-01-01"))
df$satisfaction_score <- c(10, 20, 30, 40)
df$essay <- c(long, "short", "", paste0("ü", long))
write_sav(df, "haven-byte.sav", compress = "byte")
write_sav(df, "haven-none.sav", compress = "none")
for (f in c("haven-byte.sav", "haven-none.sav")) {
  x <- read_sav(f, user_na = TRUE)
  cat(f, "\n"); print(names(x)); str(lapply(x, function(c) attr(c, "label")))
  print(lapply(x, function(c) attr(c, "labels")))
  print(as.data.frame(lapply(x, function(c) if (is.character(c)) nchar(c) else as.character(c))))
}

# Twelve variables and no cases.
empty <- as.data.frame(setNames(replicate(12, numeric(0), simplify = FALSE), paste0("q", 1:12)))
write_sav(empty, "haven-no-cases.sav")

# String variables holding numbers: scores with two "refused", weights written
# with decimal commas beside one "k.A.", genders with one "2" (the same frame
# as ../stata/haven-string-numbers.dta).
mixed <- data.frame(id = 1:10,
                    score = c("12", "15", "refused", "9", "11", "14", "refused", "10", "13", "8"),
                    gewicht = c("61,5", "72,25", "58", "80,75", "66,5", "70,1", "k.A.", "64", "59,5", "77"),
                    gender = c("female", "male", "2", "female", "male", "female", "male", "female", "male", "female"))
write_sav(mixed, "haven-string-numbers.sav")
print(read_sav("haven-string-numbers.sav"))
