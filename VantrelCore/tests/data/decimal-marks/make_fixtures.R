# Writes the files of this folder that R writes (R 4.2; MASS, carData) and
# freezes what R reads of every file here into r-readings.json (jsonlite,
# readxl): run /usr/bin/python3 make_fixtures.py first, then Rscript
# make_fixtures.R.
#
# Each file is read as R reads a file of its writer's decimal mark
# (read.csv2 or read.table(dec = ",") for the comma, read.csv for the full
# stop, readxl for a workbook). Per column: R's class, and for a column R
# reads as numbers its n, mean and SD. "readable" are the columns whose every
# number the program reads (no decimal comma, no thousands mark); "unread"
# the columns of numbers it gives no figure for, with what a figure over the
# cells the number rule alone reads would be (partN, partMean: the "n 54"
# figure no screen may show). complete: R's complete.cases over the readable
# columns. groups: the outcome's n, mean and SD by the group's labels.
library(jsonlite)

write.csv2(MASS::survey, "write-csv2-survey.csv")
write.csv2(na.omit(carData::Chile), "write-csv2-chile.csv")
# write.table(dec = ",") with tabs and its row names (the header one field short).
write.table(carData::Prestige, "write-table-dec-comma.tsv", sep = "\t", dec = ",", quote = FALSE)
# write.table(dec = ",") as it writes by default: separated by spaces.
write.table(head(carData::Prestige, 8), "write-table-dec-comma-space.txt", dec = ",")
# write.csv2 of a scale item with one half point among whole answers.
write.csv2(data.frame(item = c(4, 3, 2.5, 5, 4, 3, 2, 4, 5, 3), age = c(23, 31, 45, 27, 52, 38, 29, 41, 33, 36)),
           "write-csv2-one-decimal.csv", row.names = FALSE)

number_stats <- function(x) {
  x <- x[!is.na(x)]
  list(n = length(x), mean = if (length(x)) mean(x) else NULL, sd = if (length(x) > 1) sd(x) else NULL)
}

reading <- function(file, call, frame, raw, readable, unread = character(), outcome = NULL, group = NULL) {
  columns <- list()
  for (name in names(frame)) {
    x <- frame[[name]]
    entry <- list(class = class(x)[1])
    if (is.numeric(x)) entry <- c(entry, number_stats(x))
    if (name %in% unread) {
      part <- number_stats(suppressWarnings(as.numeric(raw[[name]])))
      entry$partN <- part$n
      entry$partMean <- part$mean
    }
    columns[[name]] <- entry
  }
  # The readable columns as numbers: R's own, or the cells as.numeric reads where R read text
  # (a lone "2,5" among numbers written with full stops makes R read the column as text).
  numbers <- as.data.frame(lapply(frame[readable], function(x) if (is.numeric(x)) x else suppressWarnings(as.numeric(x))))
  for (name in readable) columns[[name]] <- c(list(class = class(frame[[name]])[1]), number_stats(numbers[[name]]))
  result <- list(call = call, columns = columns, readable = I(readable), unread = I(unread),
                 complete = sum(complete.cases(numbers)))
  if (!is.null(outcome)) {
    y <- numbers[[outcome]]
    g <- frame[[group]]
    keep <- !is.na(y) & !is.na(g) & g != ""
    labels <- sort(unique(as.character(g[keep])))
    result$groups <- list(outcome = outcome, group = group,
                          rows = lapply(labels, function(l) {
                            v <- y[keep & g == l]
                            list(label = l, n = length(v), mean = mean(v), sd = if (length(v) > 1) sd(v) else NULL)
                          }))
  }
  result
}

as_text <- function(read) function(file, ...) read(file, ..., colClasses = "character")
readings <- list()
add <- function(file, call, read, ...) {
  frame <- read(file)
  raw <- as_text(read)(file)
  readings[[file]] <<- reading(file, call, frame, raw, ...)
}

add("write-csv2-survey.csv", "read.csv2(file)", read.csv2, readable = "Pulse",
    unread = c("Wr.Hnd", "NW.Hnd", "Height", "Age"), outcome = "Pulse", group = "Sex")
add("write-csv2-chile.csv", "read.csv2(file)", read.csv2, readable = c("population", "age", "income"),
    unread = "statusquo", outcome = "income", group = "region")
add("write-table-dec-comma.tsv", "read.delim(file, dec = \",\")", function(f, ...) read.delim(f, dec = ",", ...),
    readable = c("income", "census"), unread = c("education", "women", "prestige"), outcome = "income", group = "type")
add("write-csv2-one-decimal.csv", "read.csv2(file)", read.csv2, readable = "age", unread = "item")
add("python-csv-de-locale.csv", "read.csv2(file)", read.csv2, readable = "zufrieden",
    unread = c("einkommen", "gewicht"), outcome = "zufrieden", group = "gruppe")
add("excel-de-thousands-lists.csv", "read.csv2(file, fileEncoding = \"UTF-8-BOM\")",
    function(f, ...) read.csv2(f, fileEncoding = "UTF-8-BOM", ...), readable = c("alter", "punkte"),
    unread = "einkommen")
add("us-amounts-semicolon.csv", "read.csv(file, sep = \";\")", function(f, ...) read.csv(f, sep = ";", ...),
    readable = "rate", unread = "amount", outcome = "rate", group = "region")
add("pandas-to-csv-decimal-comma.csv", "read.csv2(file)", read.csv2, readable = "visits", unread = "score",
    outcome = "visits", group = "site")
# R reads "hours" as text (its one "2,5"); the program reads its other cells and names that one.
add("point-file-lone-decimal-comma.csv", "read.csv(file)", read.csv, readable = c("hours", "age"),
    outcome = "hours", group = "group")
readxl_read <- function(f, colClasses = NULL) {
  frame <- as.data.frame(readxl::read_excel(f))
  if (!is.null(colClasses)) frame[] <- lapply(frame, as.character)
  frame
}
add("openpyxl-decimal-strings.xlsx", "readxl::read_excel(file)", readxl_read, readable = c("gewicht", "punkte"),
    unread = "groesse")

writeLines(toJSON(readings, auto_unbox = TRUE, digits = NA, pretty = TRUE, null = "null"), "r-readings.json")
