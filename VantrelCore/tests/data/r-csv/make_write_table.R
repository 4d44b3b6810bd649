# Writes the CSV files R's write.table makes with its default row names
# (R 4.2): a header one field shorter than every data row, because the row
# names have no header. What pandas reads from each is frozen by
# ../csv-shapes/make_fixtures.py.
# Run: Rscript make_write_table.R (from this folder). mtcars-default.txt is
# R's default space-separated form.
write.table(mtcars, "mtcars-write-table.csv", sep = ",")

# Row names that need quoting (the separator), a missing value and a
# text column.
people <- data.frame(
  score = c(1.5, NA, 3),
  group = c("a", "b, c", "d"),
  row.names = c("Smith, J.", "O'Neil, Jr.", "Lee")
)
write.table(people, "quoted-row-names.csv", sep = ",")

# A comment line above a one-column table with row names: read as the same
# file without it.
cat("# Scores exported for the pilot\n", file = "commented-one-column.csv")
suppressWarnings(write.table(data.frame(score = c(12, 15, 9), row.names = c("p1", "p2", "p3")),
                             "commented-one-column.csv", sep = ",", append = TRUE))

# Missing values written empty, and a last column wholly missing: every row
# ends in an empty field, yet its first field is a quoted row name.
write.table(data.frame(mpg = mtcars$mpg[1:5], cyl = mtcars$cyl[1:5], note = NA,
                       row.names = rownames(mtcars)[1:5]),
            "last-column-missing.csv", sep = ",", na = "")

# R's default: fields separated by spaces, strings quoted, row names.
write.table(head(mtcars, 6), "mtcars-default.txt")
