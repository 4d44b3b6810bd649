# Times readxl::read_excel on one workbook (first sheet, column types guessed
# as readxl does by default). Prints seconds and the shape read.
# Run: Rscript bench/readxl-read.R bench/data/survey-200k.xlsx
library(readxl)
args <- commandArgs(trailingOnly = TRUE)
path <- if (length(args)) args[1] else "bench/data/survey-200k.xlsx"
elapsed <- system.time(frame <- read_excel(path))[["elapsed"]]
cat(sprintf("readxl %s read_excel: %.3f s, %d rows x %d columns\n",
            as.character(packageVersion("readxl")), elapsed, nrow(frame), ncol(frame)))
