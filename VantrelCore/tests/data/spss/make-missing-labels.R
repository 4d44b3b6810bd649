# Writes missing-labels.sav with haven::write_sav and
# ../stata/tagged-missing-labels.dta with haven::write_dta (version 15), value
# labels on codes whose cells an import leaves empty: an SPSS discrete
# user-missing code (9) and a user-missing range (97 to 99), and Stata's tagged
# missing values .a and .b. Prints what haven reads back.
# Run: Rscript make-missing-labels.R (from this folder).
library(haven)
days <- labelled_spss(c(1, 2, 7, 9, 9, 3),
                      labels = c(Sunday = 1, Monday = 2, Tuesday = 3, Wednesday = 4, Thursday = 5, Friday = 6,
                                 Saturday = 7, "Not recorded" = 9),
                      na_values = 9, label = "Day of week")
rating <- labelled_spss(c(1, 5, 97, 98, 99, 5),
                        labels = c(Poor = 1, Good = 5, Refused = 97, "Don't know" = 98, "No answer" = 99),
                        na_range = c(97, 99))
write_sav(tibble::tibble(DAYOFWK = days, rating = rating), "missing-labels.sav")
x <- read_sav("missing-labels.sav", user_na = TRUE)
print(attributes(x$DAYOFWK))
print(attributes(x$rating))
print(as.data.frame(zap_missing(x)))

answer <- labelled(c(1, 2, tagged_na("a"), tagged_na("b"), 1),
                   c(Agree = 1, Disagree = 2, Refused = tagged_na("a"), "Don't know" = tagged_na("b")))
write_dta(tibble::tibble(answer = answer), "../stata/tagged-missing-labels.dta", version = 15)
y <- read_dta("../stata/tagged-missing-labels.dta")
print(attributes(y$answer))
print(na_tag(y$answer))
