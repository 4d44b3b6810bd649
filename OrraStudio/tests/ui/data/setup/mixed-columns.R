# The Data Quality tiles of the example survey with cells changed one way or
# the other, as R counts them: every column read as text, each column that is
# no identifier a column of numbers when more than half of its present cells
# are written as numbers (as.numeric reads them, or a decimal comma), and
# complete.cases over those columns read with as.numeric (a missing-value
# marker and a text cell both NA). Run: Rscript mixed-columns.R (from this folder).
markers <- c("", "#n/a", ".", "-", "--", "blank", "missing", "n.a.", "na", "nan", "n/a", "nil", "no response",
             "not answered", "not applicable", "not available", "null")
survey <- read.csv("../../../../../examples/wellbeing-survey.csv", colClasses = "character", check.names = FALSE,
                   na.strings = character(0))
tiles <- function(d, identifiers = "participant_id") {
  missing <- as.data.frame(lapply(d, function(x) tolower(trimws(x)) %in% markers))
  numbers <- sapply(names(d), function(n) {
    present <- d[[n]][!missing[[n]]]
    written <- !is.na(suppressWarnings(as.numeric(present))) | grepl("^[-+]?[0-9]*,[0-9]+$", trimws(present))
    !(n %in% identifiers) && length(present) > 0 && sum(written) > length(present) - sum(written)
  })
  m <- as.data.frame(lapply(d[numbers], function(x) {
    x[tolower(trimws(x)) %in% markers] <- NA
    suppressWarnings(as.numeric(x))
  }))
  complete <- sum(complete.cases(m))
  cat(sprintf("complete %d (%.1f%%), missing cells %d, variables %d (%s)\n", complete, 100 * complete / nrow(d),
              sum(as.matrix(missing[numbers])), sum(numbers), paste(names(d)[numbers], collapse = " ")))
}
edit <- function(column, rows, value) { d <- survey; d[[column]][rows] <- value; d }
cat("as it is: "); tiles(survey)
cat("comment 10 (row 1): "); tiles(edit("comments", 1, "10"))
cat("gender 2 (row 2): "); tiles(edit("gender", 2, "2"))
cat("condition 1 (row 3): "); tiles(edit("condition", 3, "1"))
cat("sleep_hours refused (rows 5, 9): "); tiles(edit("sleep_hours", c(5, 9), "refused"))
cat("sleep_hours refused (rows 1-8): "); tiles(edit("sleep_hours", 1:8, "refused"))
education <- data.frame(id = as.character(1:12),
                        education = c("High school", "Bachelor", "Master", "Bachelor", "12", "High school", "Master",
                                      "Bachelor", "High school", "Master", "Bachelor", "Master"),
                        score = as.character(c(3, 4, 5, 4, 2, 3, 5, 4, 3, 4, 5, 4)))
cat("education with one 12: "); tiles(education, identifiers = "id")
