# Writes haven-decimals.sav: an F8.2 column whose stored values need more
# digits than its display format shows, with value labels on two of them, and
# prints what haven::read_sav reads back (the frozen expectations of the SPSS
# reader tests).
# Run: Rscript make-decimals.R   (R 4.x, haven 2.5.1)
library(haven)
df <- data.frame(id = c(1, 2, 3, 4))
df$share <- labelled(c(0.78421, 0.00857, 2.5, 0.004),
                     labels = c(rare = 0.00857, half = 2.5))
attr(df$share, "format.spss") <- "F8.2"
write_sav(df, "haven-decimals.sav")
x <- read_sav("haven-decimals.sav")
print(attr(x$share, "format.spss"))
print(sprintf("%.17g", as.numeric(x$share)))
print(attr(x$share, "labels"))
