# Writes haven-long-strings.dta with haven::write_dta(version = 15) (R haven
# 2.5.1): a release-119 file whose column "essay" holds 1,200 distinct texts
# stored as long strings (strl_threshold = 1 makes every text longer than one
# byte a strL, so the file stays small). haven writes each reference with a
# 2-byte variable and a 6-byte observation number, so observations 256, 512,
# 768 and 1,024 hold references whose bytes also read, split 3 + 5, as the
# keys of observations 1 to 4. What haven::read_dta reads back is frozen into
# haven-long-strings.expected.json (missing as "", numbers as whole numbers).
# Run: Rscript make_long_strings_haven.R (from this folder).
library(haven)

n <- 1200
essay <- sprintf("Answer %04d", seq_len(n))
essay[7] <- "x"
essay[8] <- ""
frame <- data.frame(id = seq_len(n), essay = essay, stringsAsFactors = FALSE)
write_dta(frame, "haven-long-strings.dta", version = 15, strl_threshold = 1)

read <- read_dta("haven-long-strings.dta")
esc <- function(s) {
  s <- gsub("\\", "\\\\", s, fixed = TRUE)
  s <- gsub("\"", "\\\"", s, fixed = TRUE)
  paste0("\"", enc2utf8(s), "\"")
}
cell <- function(x) if (is.na(x)) "" else if (is.character(x)) x else sprintf("%.0f", x)
rows <- sapply(seq_len(nrow(read)), function(i)
  paste0("[", esc(cell(read$id[i])), ",", esc(cell(read$essay[i])), "]"))
json <- paste0("{\"variableNames\":[", paste0(esc(names(read)), collapse = ","), "],\n\"rows\":[\n",
               paste0(rows, collapse = ",\n"), "]}\n")
con <- file("haven-long-strings.expected.json", "w", encoding = "UTF-8")
writeLines(json, con, sep = "")
close(con)
