# Writes haven-13/14/15.dta with haven::write_dta (R haven 2.5.1) and freezes
# what haven::read_dta reads from them into haven-*.expected.json, numbers
# written by the reader's rules: whole numbers below 1e15 without a point,
# other numbers as the shortest text that reads back to the same double
# (the fewest characters of the %f and %e forms, %f on a tie), missing (NA,
# tagged NA) as "", str cells trimmed of spaces and tabs, dates as their
# stored days since 1960. "essay" is long enough that haven stores it as a
# strL; haven writes its references in the release-118 layout also into the
# release-119 file that version = 15 makes.
# Release 117 (version 13) is read with encoding = "UTF-8": haven writes UTF-8
# bytes, which the reader takes as UTF-8 because they are valid UTF-8.
# Run: Rscript make_haven_fixtures.R (from this folder).
library(haven)

fmt <- function(x) {
  if (is.na(x)) return("")
  # The reader trims white space around str cells; haven keeps it.
  if (is.character(x)) return(trimws(x, whitespace = "[ \t]"))
  # haven turns %td days since 1960-01-01 into R dates (days since 1970); the
  # reader keeps the stored number.
  if (inherits(x, "Date")) x <- as.double(unclass(x)) + 3653
  x <- as.double(x)
  if (x == trunc(x) && abs(x) < 1e15) return(sprintf("%.0f", x))
  shortest(x)
}
# The fewest characters that read back to x: the shortest %e and %f forms,
# %f when both are as short.
shortest <- function(x) {
  first <- function(form, digits) {
    for (d in digits) {
      s <- sprintf(paste0("%.", d, form), x)
      if (as.numeric(s) == x) return(s)
    }
  }
  e <- first("e", 0:16)
  f <- first("f", 0:400)
  if (nchar(f) <= nchar(e)) f else e
}
esc <- function(s) {
  s <- gsub("\\", "\\\\", s, fixed = TRUE)
  s <- gsub("\"", "\\\"", s, fixed = TRUE)
  s <- gsub("\n", "\\n", s, fixed = TRUE)
  paste0("\"", enc2utf8(s), "\"")
}
obj <- function(keys, values) paste0("{", paste0(esc(keys), ":", values, collapse = ","), "}")
arr <- function(values) paste0("[", paste0(values, collapse = ","), "]")

frame <- data.frame(
  num = c(2.2, -0.5, NA, 1e20),
  precise = c(12345.6789012345, 1234567890123456, 0.1, -1 / 3),
  count = c(1L, NA, -7L, 2147483620L),
  word = c("Größe", "  lead", "", "z"),
  answer = labelled(c(1, 2, tagged_na("a"), tagged_na("z")), c(Agree = 1, Disagree = 2)),
  day = as.Date(c("2020-01-01", "1960-01-01", NA, "1959-12-31")),
  essay = c(paste(rep("Eine lange Antwort über Größe.", 90), collapse = " "), "short", "", "Ünïcödé"),
  stringsAsFactors = FALSE
)
attr(frame$num, "label") <- "A double"
attr(frame$answer, "label") <- "Zustimmung über alles"

for (version in c(13, 14, 15)) {
  name <- paste0("haven-", version)
  write_dta(frame, paste0(name, ".dta"), version = version, label = "Survey 2024")
  read <- if (version == 13) read_dta(paste0(name, ".dta"), encoding = "UTF-8") else read_dta(paste0(name, ".dta"))
  names <- names(read)
  labels <- c(); labelKeys <- c(); sets <- c(); setKeys <- c()
  for (n in names) {
    l <- attr(read[[n]], "label")
    if (!is.null(l) && nzchar(l)) { labelKeys <- c(labelKeys, n); labels <- c(labels, esc(l)) }
    v <- attr(read[[n]], "labels")
    if (!is.null(v) && length(v) > 0) {
      setKeys <- c(setKeys, n)
      sets <- c(sets, obj(sprintf("%.0f", unname(unclass(v))), esc(names(v))))
    }
  }
  rows <- sapply(seq_len(nrow(read)), function(i)
    arr(sapply(names, function(n) esc(fmt(read[[n]][i])))))
  json <- paste0("{\"variableNames\":", arr(esc(names)),
                 ",\"variableLabels\":", if (length(labelKeys)) obj(labelKeys, labels) else "{}",
                 ",\"valueLabels\":", if (length(setKeys)) obj(setKeys, sets) else "{}",
                 ",\"rows\":", arr(rows), "}\n")
  con <- file(paste0(name, ".expected.json"), "w", encoding = "UTF-8")
  writeLines(json, con, sep = "")
  close(con)
}

# String variables holding numbers (the same frame as ../spss/haven-string-numbers.sav).
mixed <- data.frame(id = 1:10,
                    score = c("12", "15", "refused", "9", "11", "14", "refused", "10", "13", "8"),
                    gewicht = c("61,5", "72,25", "58", "80,75", "66,5", "70,1", "k.A.", "64", "59,5", "77"),
                    gender = c("female", "male", "2", "female", "male", "female", "male", "female", "male", "female"))
write_dta(mixed, "haven-string-numbers.dta", version = 15)
print(read_dta("haven-string-numbers.dta"))
