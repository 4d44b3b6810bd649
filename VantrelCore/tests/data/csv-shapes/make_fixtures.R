# Writes the file shapes of this folder that R and data.table write (R 4.2,
# data.table 1.14): Rscript make_fixtures.R, then /usr/bin/python3
# make_fixtures.py, which writes the others and freezes what pandas reads.
library(data.table)

# write.table without quotes or row names: space-separated, unquoted text.
write.table(head(iris), "iris-space-unquoted.txt", quote = FALSE, row.names = FALSE)

# R's default write.table of a frame with a Date column (written unquoted).
write.table(data.frame(visit = as.Date("2024-01-05") + c(0, 7, 14, 28), score = c(3, 5, NA, 4)),
            "dates-space-default.txt")

# R's default write.table of a frame whose text holds a comma.
write.table(data.frame(author = c("Smith, J.", "Lee", "Ng, A.", "Okafor"), pages = c(12, 30, 7, 19)),
            "comma-in-text-space-default.txt")

# A comment line above a one-column table without row names.
cat("# Scores exported for the pilot\n", file = "comment-above-one-column.csv")
suppressWarnings(write.table(data.frame(score = c(12, 15, 9, 11)), "comment-above-one-column.csv", sep = ",",
                             row.names = FALSE, append = TRUE))

# A table whose first column is named # (a row number), below a comment line.
cat("# exported 2024-03-01\n", file = "hash-column-under-comment.csv")
fwrite(data.table(`#` = 1:5, name = c("Ann", "Bo", "Cy", "Di", "Ed"), score = c(4, 5, 3, 5, 2)),
       "hash-column-under-comment.csv", append = TRUE, col.names = TRUE)

# A comment line above a one-column table of answers.
cat("# open answers from wave 2\n", file = "comment-above-r-answers.csv")
suppressWarnings(write.table(data.frame(answer = c("yes", "no", "maybe")), "comment-above-r-answers.csv", sep = ",",
                             row.names = FALSE, append = TRUE))

# A table whose first column is named #, below a comment line, with one row.
cat("# exported 2024-03-01\n", file = "hash-column-one-row.csv")
fwrite(data.table(`#` = 1L, name = "Ann", score = 4), "hash-column-one-row.csv", append = TRUE, col.names = TRUE)

# write.table with quote = FALSE and its default row names: the header one field short.
write.table(head(iris), "iris-space-row-names.txt", quote = FALSE)
write.table(data.frame(group = factor(c("a", "b", "a", "c")), score = c(1.5, 2.25, 3, 4.75)),
            "factor-number-space-row-names.txt", quote = FALSE)

# R's row names with an all-missing last column written empty (na = ""), after a byte-order mark.
writeBin(as.raw(c(0xef, 0xbb, 0xbf)), "bom-r-row-names-na-empty.csv")
suppressWarnings(write.table(data.frame(mpg = c(21, 22.8, 18.7), cyl = c(6, 4, 8), note = NA,
                                        row.names = c("Mazda RX4", "Datsun 710", "Hornet Sportabout")),
                             "bom-r-row-names-na-empty.csv", sep = ",", na = "", append = TRUE))

# The years table as R and data.table write it: a comment line, then years
# over whole numbers and fractions (R writes 4.0 as 4), and population
# counts over whole numbers.
cat("# GDP per capita, constant prices, USD\n", file = "years-r-whole-numbers.csv")
suppressWarnings(write.table(data.frame(`2019` = c(1.5, 4, 7.25), `2020` = c(2.5, 5, 8), `2021` = c(3.5, 6, 9),
                                        check.names = FALSE),
                             "years-r-whole-numbers.csv", sep = ",", row.names = FALSE, append = TRUE))
cat("# Population by region, thousands, mid-year\n", file = "population-counts.csv")
fwrite(data.table(`2019` = c(2350L, 2400L, 2450L), `2020` = c(2380L, 2420L, 2470L), `2021` = c(2390L, 2440L, 2500L)),
       "population-counts.csv", append = TRUE, col.names = TRUE)

# Two space-separated columns: no header (col.names = FALSE, the row names
# quoted), and a Date column beside a number without quotes or row names.
write.table(data.frame(x = c(1.5, 2.25, 3, 4.5)), "r-one-column-no-header.txt", col.names = FALSE)
write.table(data.frame(when = as.Date("2024-01-01") + 0:2, n = 1:3), "dates-two-columns.txt", quote = FALSE,
            row.names = FALSE)

# write.table with quote = FALSE and its default row names over a frame of
# text only, and over one number column: the header one field short.
write.table(data.frame(name = c("Ann", "Bo", "Cy", "Di"), group = c("A", "B", "A", "C")),
            "r-row-names-text-only.txt", quote = FALSE)
write.table(data.frame(x = c(1.5, 2.25, 3, 4.75)), "r-row-names-one-number.txt", quote = FALSE)

# Settings written by a program above R's write.csv2 with its row names (a
# label column beside counts), and a title written with cat() over a comment
# over write.table(sep = ",") of a text column beside a number column.
con <- file("settings-over-csv2-row-names.csv", "w")
cat("#source=census;year=2021;unit=thousands\n", file = con)
write.csv2(data.frame(region = c("north", "south", "east"), `2019` = c(2400L, 1800L, 3100L),
                      `2020` = c(2450L, 1850L, 3010L), check.names = FALSE), con)
close(con)
cat("Survey of reading habits\n# weights applied: none\n", file = "title-comment-two-columns.csv")
suppressWarnings(write.table(data.frame(grade = c("G4", "G5", "G6"), books = c(6, 8, 5)),
                             "title-comment-two-columns.csv", sep = ",", row.names = FALSE, append = TRUE))

# write.csv2's example under a # line holding a ";" but no "=": a comment of
# the table's width less one, over row names and decimal commas.
con <- file("csv2-comment-decimal-commas.csv", "w")
cat("#Quelle;Umfrage 2021\n", file = con)
write.csv2(data.frame(region = c("Nord", "Süd", "Ost", "West"), einkommen = c(2412.5, 1830.75, 3105.2, 2290)), con)
close(con)

# A title over a table of two columns: years (write.csv), decimal commas
# (write.csv2) and text (write.csv), without row names; over one column; and
# a title and a comment over write.table's defaults (space-separated).
title_over <- function(path, title, frame, writer) {
  con <- file(path, "w")
  cat(title, "\n", sep = "", file = con)
  writer(frame, con, row.names = FALSE)
  close(con)
}
title_over("title-two-years.csv", "Income by region",
           data.frame(`2019` = c(1.5, 4, 7.25), `2020` = c(2.5, 5, 8), check.names = FALSE), write.csv)
title_over("title-two-decimal-commas.csv", "Income by region",
           data.frame(rate = c(1.5, 4, 7.25), share = c(2.5, 5, 8)), write.csv2)
title_over("title-two-text-columns.csv", "Reading survey",
           data.frame(name = c("Ann", "Bo", "Cy"), group = c("A", "B", "A")), write.csv)
title_over("sentence-title-one-column.csv", "GDP per capita, constant prices, USD",
           data.frame(gdp = c(41.5, 39.25, 44)), write.csv)
con <- file("title-comment-space-separated.txt", "w")
cat("Survey of reading habits\n# weights applied: none\n", file = con)
write.table(data.frame(grade = c("G4", "G5", "G6"), books = c(6, 8, 5)), con)
close(con)

# A reading commented out in R's write.table(sep = ",") with its row names (sites: text).
lines <- capture.output(write.table(data.frame(temp = c(21.5, 35, 21.7, 21.9), hum = c(40, 40, 41, 41),
                                               row.names = c("site A", "site B", "site C", "site D")),
                                    sep = ","))
lines[3] <- paste0("#", lines[3])
writeLines(lines, "r-row-names-reading-commented.csv")

# write.csv's default: the rows' names 1, 2, 3, ... under an empty name.
write.csv(head(ToothGrowth, 10), "write-csv-row-names.csv")

# The rows' names in any order under write.csv's empty name: a cleaned frame
# as it leaves R (na.omit, subset, a sort), ids kept as row names (as
# psych::bfi keeps them), and write.csv2's (semicolons, decimal commas).
write.csv(na.omit(airquality), "na-omit-airquality.csv")
write.csv(subset(ToothGrowth, dose == 2 & len > 25), "subset-toothgrowth.csv")
write.csv(head(ToothGrowth[order(ToothGrowth$len, decreasing = TRUE), ], 12), "order-toothgrowth.csv")
bfi_like <- data.frame(A1 = c(2, 2, 5, 4, 2, 6, 2, 4, 4, 2), A2 = c(4, 4, 4, 4, 3, 6, 5, 3, 3, 5),
                       gender = c(1, 2, 2, 2, 1, 2, 1, 1, 1, 2), age = c(16, 18, 17, 17, 17, 21, 18, 19, 19, 17),
                       row.names = c(61617, 61618, 61620, 61621, 61622, 61623, 61624, 61629, 61634, 61640))
write.csv(bfi_like, "ids-as-row-names.csv")
write.csv2(head(na.omit(airquality), 12), "write-csv2-na-omit.csv")

# write.table(dec = ",") with tabs: numbers written with decimal commas, no quotes.
write.table(data.frame(gruppe = c("A", "B", "A", "B", "A", "B"), gewicht = c(61.5, 72.25, 58, 80.75, 66.5, 70.1),
                       groesse = c(1.68, 1.81, 1.62, 1.9, 1.7, 1.77)),
            "write-table-tab-decimal-comma.tsv", sep = "\t", dec = ",", quote = FALSE, row.names = FALSE)
