# Writes iris.sav with haven::write_sav(iris) (R 4.2, haven 2.5.1): Species, a
# factor, becomes a numeric variable coded 1 to 3 with the value labels
# setosa, versicolor and virginica. Prints what haven::read_sav reads back,
# which the import keeps: the codes, not the labels.
# Run: Rscript make-iris.R (from this folder).
library(haven)
write_sav(iris, "iris.sav")
x <- read_sav("iris.sav")
print(attr(x$Species, "labels"))
print(table(as.numeric(x$Species)))
print(as.data.frame(x)[c(1, 51, 150), ])
