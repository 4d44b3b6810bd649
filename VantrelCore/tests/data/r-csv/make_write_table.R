# Writes the CSV files R's write.table makes with its default row names
# (R 4.2): a header one field shorter than every data row, because the row
# names have no header. Then: /usr/bin/python3 make_expected.py
# Run: Rscript make_write_table.R (from this folder).
write.table(mtcars, "mtcars-write-table.csv", sep = ",")

# Row names that need quoting (the separator), a missing value and a
# text column.
people <- data.frame(
  score = c(1.5, NA, 3),
  group = c("a", "b, c", "d"),
  row.names = c("Smith, J.", "O'Neil, Jr.", "Lee")
)
write.table(people, "quoted-row-names.csv", sep = ",")
