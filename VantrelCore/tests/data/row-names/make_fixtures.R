# Writes the row-name files of this folder that R writes (R 4.2, openxlsx
# 4.2.5, tibble 3.1.8, readr 2.1.4, data.table 1.14, haven 2.5.1, carData
# 3.0.5): each a frame cleaned as researchers clean one, written by one of
# R's writers with its rows' names. Rscript make_fixtures.R, then
# /usr/bin/python3 make_fixtures.py, which writes pandas' files (some from the
# files written here) and freezes R's and pandas' readings of every file.
suppressPackageStartupMessages({
  library(data.table)
  library(openxlsx)
})

# Twelve rows of ToothGrowth, whose rows' names are their places in it.
teeth <- ToothGrowth[c(1, 2, 11, 12, 21, 22, 31, 32, 41, 42, 51, 52), ]

# A bootstrap draw: repeated rows are named "31", "31.1", ...
set.seed(124)
boot <- teeth[sample(nrow(teeth), replace = TRUE), ]
write.csv(boot, "r-write-csv-bootstrap.csv")
write.csv2(boot, "r-write-csv2-bootstrap.csv")
write.table(boot, "r-write-table-tab-bootstrap.tsv", sep = "\t", col.names = NA)
write.xlsx(boot, "r-openxlsx-bootstrap.xlsx", rowNames = TRUE)

# Every row twice: "1", "1.1", "2", "2.1", ...
twice <- teeth[rep(1:5, each = 2), ]
write.csv(twice, "r-write-csv-rep.csv")
write.table(twice, "r-write-table-tab-rep.tsv", sep = "\t") # the header lacks the rows' names
fwrite(as.data.table(twice, keep.rownames = TRUE), "r-fwrite-rn-rep.csv")
write.xlsx(twice, "r-openxlsx-rep.xlsx", rowNames = TRUE)

# A long frame from a wide one: rows named "<id>.<time>".
wide <- reshape(sleep, direction = "wide", idvar = "ID", timevar = "group")
long <- reshape(wide)
write.csv(long, "r-write-csv-reshape-long.csv")
write.csv2(long, "r-write-csv2-reshape-long.csv")
write.csv(tibble::rownames_to_column(long), "r-rownames-to-column-reshape-long.csv", row.names = FALSE)

# The groups of a split bound again: rows named "<group>.<name>" ("0.5.1").
bound <- do.call(rbind, split(teeth, teeth$dose))
write.csv(bound, "r-write-csv-split-rbind.csv")
write.table(bound, "r-write-table-tab-split-rbind.tsv", sep = "\t", col.names = NA)
readr::write_csv(tibble::as_tibble(bound, rownames = "rownames"), "r-as-tibble-rownames-split-rbind.csv")
haven::write_dta(tibble::rownames_to_column(bound), "r-haven-rowname-split-rbind.dta")

# carData's GSSvocab after na.omit: rows named "<year>.<n>" ("1978.1").
vocab <- head(na.omit(carData::GSSvocab), 8)
write.csv(vocab, "r-write-csv-gssvocab.csv")
write.csv2(vocab, "r-write-csv2-gssvocab.csv")
write.xlsx(vocab, "r-openxlsx-gssvocab.xlsx", rowNames = TRUE)
fwrite(as.data.table(vocab, keep.rownames = TRUE), "r-fwrite-rn-gssvocab.csv")

# airquality after na.omit: rows named by their places, some left out.
air <- head(na.omit(airquality), 8)
write.xlsx(air, "r-openxlsx-na-omit-airquality.xlsx", rowNames = TRUE)
names(air) <- sub(".", "_", names(air), fixed = TRUE) # SPSS names hold no full stop
haven::write_sav(tibble::rownames_to_column(air), "r-haven-rowname-na-omit-airquality.sav")
fwrite(as.data.table(air, keep.rownames = TRUE), "r-fwrite-rn-csv2-na-omit-airquality.csv", sep = ";", dec = ",")

# A frame of one column after na.omit, with its rows' names: the sheet's
# first row names that column only, beside an empty cell.
answers <- data.frame(comment = c("too long", NA, "clear", "fine", NA, "helpful", "confusing", "ok", "good"))
write.xlsx(na.omit(answers), "r-openxlsx-one-column-na-omit.xlsx", rowNames = TRUE)
write.csv(na.omit(answers), "r-write-csv-one-column-na-omit.csv")

# A sort and a subset.
write.csv2(teeth[order(-teeth$len), ], "r-write-csv2-order.csv")
write.xlsx(subset(teeth, supp == "OJ"), "r-openxlsx-subset.xlsx", rowNames = TRUE)
write.csv(tibble::rownames_to_column(teeth[order(teeth$len), ]), "r-rownames-to-column-order.csv", row.names = FALSE)

# carData's Chile after na.omit, as pandas reads it again (make_fixtures.py).
chile <- na.omit(carData::Chile)[c(1, 2, 3, 5, 8, 13, 21, 34, 55, 89), ]
write.csv(chile, "r-write-csv-chile.csv")

# Data columns under a writer's name for the rows' names, which are no
# labels of R: scores with ties under "rn", "rn" with a missing value,
# "rowname" repeating groups.
ranks <- data.frame(rn = c(3, 5, 2, 5, 4, 3, 1, 4, 2, 5), anxiety = c(12, 15, 9, 14, 13, 11, 8, 13, 10, 16))
write.csv(ranks, "r-data-rn-ties.csv", row.names = FALSE)
ranks$rn[4] <- NA
ranks$rn[8] <- 6
write.csv(ranks, "r-data-rn-missing.csv", row.names = FALSE)
fwrite(data.table(rowname = rep(c("north", "south", "east"), length.out = 9), score = c(4, 3, 5, 2, 4, 3, 5, 4, 2)),
       "r-data-rowname-repeats.csv")
