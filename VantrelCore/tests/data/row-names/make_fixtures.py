#!/usr/bin/python3
# The rows' names as their writers write them, and what R and pandas read.
#
# 1. Writes the files of this folder that pandas writes (pandas 1.5.3 with
#    openpyxl 3.0.9), some of them from R's files (make_fixtures.R writes
#    those: run it first), and a few with Python's csv module.
# 2. Freezes into expected.json, for every file in FILES: the call that wrote
#    it ("writer"), how many leading columns hold the rows' names as their
#    writer wrote them ("rowNames"; a file whose header lacks them, R's
#    write.table default, says so in "headerLacksRowNames"), the data columns
#    the frame holds as ids of its own ("ids": reshape's "ID"), and R's and
#    pandas' readings with the rows' names taken as such (the call beside
#    each): "rows", "columns" and, from R, the columns it reads as numbers
#    ("numeric").
#    R's and pandas' columns and rows must agree, or the script stops.
#
# Run with /usr/bin/python3 from this folder, after Rscript make_fixtures.R.
import csv
import json
import os
import re
import subprocess
import warnings

import pandas as pd

HERE = os.path.dirname(os.path.abspath(__file__))
warnings.simplefilter("ignore")  # to_stata's word on the names it changes ("Unnamed: 0" to "Unnamed__0")


def here(name):
    return os.path.join(HERE, name)


def csv_file(name, header, rows):
    with open(here(name), "w", newline="", encoding="utf-8") as out:
        writer = csv.writer(out, lineterminator="\n")
        writer.writerow(header)
        writer.writerows(rows)


# ---- pandas' files ---------------------------------------------------------------

scores = pd.DataFrame({"score": [3.5, 4.0, 2.5, 5.0, 4.5, 1.5, 3.0, 4.25, 2.0, 5.0, 3.75, 2.25],
                       "group": ["a", "b", "a", "b", "a", "b", "a", "b", "a", "b", "a", "b"],
                       "age": [34, 41, 29, 38, 45, 50, 22, 31, 27, 36, 44, 39]})
first, second = scores.iloc[:6], scores.iloc[6:].reset_index(drop=True)

# A filter and a sort: unique labels out of order.
scores[scores.score > 3].to_csv(here("pandas-filter-to-csv-tab.tsv"), sep="\t")
scores.sort_values("score").to_excel(here("pandas-sort-to-excel.xlsx"))
# Frames stacked by concat: each one's labels 0, 1, 2, ... again.
pd.concat([first, second]).to_csv(here("pandas-concat-to-csv.csv"))
pd.concat([first, second]).to_csv(here("pandas-concat-to-csv-semicolon.csv"), sep=";", decimal=",")
pd.concat([first, second]).to_excel(here("pandas-concat-to-excel.xlsx"))
pd.concat([first, second, first]).sort_values("age").to_csv(here("pandas-concat-sort-to-csv-tab.tsv"), sep="\t")
# Rows drawn by sample: all of them in a new order, or drawn again.
scores.sample(frac=1, random_state=124).to_csv(here("pandas-sample-to-csv.csv"))
drawn = scores.sample(n=12, replace=True, random_state=7)
drawn.to_csv(here("pandas-sample-replace-to-csv.csv"))
drawn.to_excel(here("pandas-sample-replace-to-excel.xlsx"))
drawn.to_csv(here("pandas-sample-replace-to-csv-semicolon.csv"), sep=";", decimal=",")
# reset_index: the labels become a column named "index" ("level_0" when "index" is taken).
kept = scores[scores.age > 30]
kept.reset_index().to_csv(here("pandas-reset-index-to-csv.csv"))
kept.reset_index().to_csv(here("pandas-reset-index-no-index.csv"), index=False)
pd.concat([first, second]).reset_index().to_excel(here("pandas-concat-reset-index-to-excel.xlsx"), index=False)
kept.reset_index().reset_index().to_csv(here("pandas-reset-index-twice.csv"), index=False)
kept.to_stata(here("pandas-filter-to-stata.dta"), version=118)  # the index as "index"; Stata 14 and newer
# A frame of one column written with its index after a sort or a filter.
answers = pd.DataFrame({"comment": ["too long", "clear", "fine", "helpful", "confusing", "ok", "good", "unclear",
                                    "short"]})
answers.sort_values("comment").head(7).to_excel(here("pandas-one-column-sort-to-excel.xlsx"))
answers[answers.comment.str.len() > 4].to_excel(here("pandas-one-column-filter-to-excel.xlsx"))
answers.sort_values("comment").head(7).to_csv(here("pandas-one-column-sort-to-csv.csv"))

# R's files read and written again by pandas: read_csv names R's unnamed
# column "Unnamed: 0" and to_csv adds its own index before it; read with
# index_col=0 the labels are floats ("31.0", "31.1").
boot = pd.read_csv(here("r-write-csv-bootstrap.csv"))
boot.to_csv(here("pandas-rewrites-r-bootstrap.csv"))
boot.to_csv(here("pandas-rewrites-r-bootstrap-no-index.csv"), index=False)
boot.to_excel(here("pandas-rewrites-r-bootstrap.xlsx"))
pd.read_csv(here("r-write-csv-bootstrap.csv"), index_col=0).to_csv(here("pandas-rewrites-r-index-col.csv"))
pd.read_csv(here("pandas-rewrites-r-bootstrap.csv")).to_csv(here("pandas-rewrites-r-twice.csv"))
chile = pd.read_csv(here("r-write-csv-chile.csv"))
chile.to_csv(here("pandas-rewrites-r-chile.csv"), index=False)
chile.to_stata(here("pandas-rewrites-r-chile.dta"), version=118)  # "index", then "Unnamed: 0" as "Unnamed__0"

# Data columns under a writer's name for the rows' names that hold no
# writer's labels: an index of prices (fractions), of codes 1 to 5, with a
# missing value; an unnamed first column of fractions with ties, and one
# with a missing value.
pd.DataFrame({"index": [101.3, 99.8, 102.5, 100.0, 98.7, 103.1], "region": ["N", "S", "E", "W", "N", "S"]}).to_csv(
    here("pandas-data-index-fractions.csv"), index=False)
pd.DataFrame({"index": [3, 5, 2, 4, 1, 3, 5, 2, 4, 4, 2, 1, 5, 3, 4],
              "score": [12, 15, 9, 14, 8, 11, 16, 10, 13, 14, 9, 7, 15, 12, 13]}).to_csv(
    here("pandas-data-index-codes.csv"), index=False)
pd.DataFrame({"index": [4, 7, None, 1, 9, 2], "score": [12, 15, 9, 14, 8, 11]}).astype({"index": "Int64"}).to_csv(
    here("pandas-data-index-missing.csv"), index=False)
csv_file("csv-unnamed-fractions-repeated.csv", ["", "score"], [[c, s] for c, s in zip(
    [1.5, 2.25, 1.5, 3.0, 2.25, 1.75, 3.0, 2.5], [12, 15, 9, 14, 8, 11, 16, 10])])
csv_file("csv-unnamed-missing.csv", ["", "score"], [[c, s] for c, s in zip(
    ["17", "23", "", "41", "52", "68"], [12, 15, 9, 14, 8, 11])])

# ---- what R and pandas read --------------------------------------------------------

# (file, writer, rows' names, ids, R call, pandas call); `path` is the file,
# `k` the columns of the rows' names.
CSV = "read.csv(path, row.names = 1, check.names = FALSE)"
CSV2 = "read.csv2(path, row.names = 1, check.names = FALSE)"
TSV = "read.delim(path, row.names = 1, check.names = FALSE)"
# A sheet's cells as read.csv would type their text ("1978" written as text is a number).
XLSX = "type.convert(as.data.frame(readxl::read_excel(path, .name_repair = 'minimal'))[-(1:k)], as.is = TRUE)"
DTA = "as.data.frame(haven::read_dta(path))[-(1:k)]"
FILES = [
    # R's writers after a bootstrap, rep, reshape, split/rbind, na.omit, a sort and a subset.
    ("r-write-csv-bootstrap.csv", "write.csv(boot)", 1, [], CSV, "pandas.read_csv(path, index_col=0)"),
    ("r-write-csv2-bootstrap.csv", "write.csv2(boot)", 1, [], CSV2,
     "pandas.read_csv(path, index_col=0, sep=';', decimal=',')"),
    ("r-write-table-tab-bootstrap.tsv", "write.table(boot, sep = '\\t', col.names = NA)", 1, [], TSV,
     "pandas.read_csv(path, index_col=0, sep='\\t')"),
    ("r-openxlsx-bootstrap.xlsx", "openxlsx::write.xlsx(boot, rowNames = TRUE)", 1, [], XLSX,
     "pandas.read_excel(path, index_col=0)"),
    ("r-write-csv-rep.csv", "write.csv(twice)", 1, [], CSV, "pandas.read_csv(path, index_col=0)"),
    ("r-write-table-tab-rep.tsv", "write.table(twice, sep = '\\t')", 1, [],
     "read.delim(path, check.names = FALSE)", "pandas.read_csv(path, sep='\\t')"),
    ("r-fwrite-rn-rep.csv", "fwrite(as.data.table(twice, keep.rownames = TRUE))", 1, [], CSV,
     "pandas.read_csv(path, index_col=0)"),
    ("r-openxlsx-rep.xlsx", "openxlsx::write.xlsx(twice, rowNames = TRUE)", 1, [], XLSX,
     "pandas.read_excel(path, index_col=0)"),
    ("r-write-csv-reshape-long.csv", "write.csv(reshape(wide))", 1, ["ID"], CSV, "pandas.read_csv(path, index_col=0)"),
    ("r-write-csv2-reshape-long.csv", "write.csv2(reshape(wide))", 1, ["ID"], CSV2,
     "pandas.read_csv(path, index_col=0, sep=';', decimal=',')"),
    ("r-rownames-to-column-reshape-long.csv", "write.csv(tibble::rownames_to_column(long), row.names = FALSE)", 1,
     ["ID"], CSV, "pandas.read_csv(path, index_col=0)"),
    ("r-write-csv-split-rbind.csv", "write.csv(do.call(rbind, split(teeth, teeth$dose)))", 1, [], CSV,
     "pandas.read_csv(path, index_col=0)"),
    ("r-write-table-tab-split-rbind.tsv", "write.table(bound, sep = '\\t', col.names = NA)", 1, [], TSV,
     "pandas.read_csv(path, index_col=0, sep='\\t')"),
    ("r-as-tibble-rownames-split-rbind.csv", "readr::write_csv(tibble::as_tibble(bound, rownames = 'rownames'))", 1,
     [], CSV, "pandas.read_csv(path, index_col=0)"),
    ("r-haven-rowname-split-rbind.dta", "haven::write_dta(tibble::rownames_to_column(bound))", 1, [], DTA,
     "pandas.read_stata(path, index_col='rowname')"),
    ("r-write-csv-gssvocab.csv", "write.csv(head(na.omit(carData::GSSvocab), 8))", 1, [], CSV,
     "pandas.read_csv(path, index_col=0)"),
    ("r-write-csv2-gssvocab.csv", "write.csv2(vocab)", 1, [], CSV2,
     "pandas.read_csv(path, index_col=0, sep=';', decimal=',')"),
    ("r-openxlsx-gssvocab.xlsx", "openxlsx::write.xlsx(vocab, rowNames = TRUE)", 1, [], XLSX,
     "pandas.read_excel(path, index_col=0)"),
    ("r-fwrite-rn-gssvocab.csv", "fwrite(as.data.table(vocab, keep.rownames = TRUE))", 1, [], CSV,
     "pandas.read_csv(path, index_col=0)"),
    ("r-openxlsx-na-omit-airquality.xlsx", "openxlsx::write.xlsx(head(na.omit(airquality), 8), rowNames = TRUE)", 1,
     [], XLSX, "pandas.read_excel(path, index_col=0)"),
    ("r-haven-rowname-na-omit-airquality.sav", "haven::write_sav(tibble::rownames_to_column(air))", 1, [],
     "as.data.frame(haven::read_sav(path))[-(1:k)]", None),
    ("r-fwrite-rn-csv2-na-omit-airquality.csv", "fwrite(as.data.table(air, keep.rownames = TRUE), sep = ';', "
     "dec = ',')", 1, [], CSV2, "pandas.read_csv(path, index_col=0, sep=';', decimal=',')"),
    ("r-openxlsx-one-column-na-omit.xlsx", "openxlsx::write.xlsx(na.omit(answers), rowNames = TRUE)", 1, [], XLSX,
     "pandas.read_excel(path, index_col=0)"),
    ("r-write-csv-one-column-na-omit.csv", "write.csv(na.omit(answers))", 1, [], CSV,
     "pandas.read_csv(path, index_col=0)"),
    ("r-write-csv2-order.csv", "write.csv2(teeth[order(-teeth$len), ])", 1, [], CSV2,
     "pandas.read_csv(path, index_col=0, sep=';', decimal=',')"),
    ("r-openxlsx-subset.xlsx", "openxlsx::write.xlsx(subset(teeth, supp == 'OJ'), rowNames = TRUE)", 1, [], XLSX,
     "pandas.read_excel(path, index_col=0)"),
    ("r-rownames-to-column-order.csv", "write.csv(tibble::rownames_to_column(teeth[order(teeth$len), ]), "
     "row.names = FALSE)", 1, [], CSV, "pandas.read_csv(path, index_col=0)"),
    ("r-write-csv-chile.csv", "write.csv(na.omit(carData::Chile)[…, ])", 1, [], CSV,
     "pandas.read_csv(path, index_col=0)"),
    # pandas' writers after a filter, a sort, concat, sample and reset_index.
    ("pandas-filter-to-csv-tab.tsv", "scores[scores.score > 3].to_csv(sep='\\t')", 1, [], TSV,
     "pandas.read_csv(path, index_col=0, sep='\\t')"),
    ("pandas-sort-to-excel.xlsx", "scores.sort_values('score').to_excel()", 1, [], XLSX,
     "pandas.read_excel(path, index_col=0)"),
    ("pandas-concat-to-csv.csv", "pd.concat([first, second]).to_csv()", 1, [],
     "read.csv(path, check.names = FALSE)[-1]", "pandas.read_csv(path, index_col=0)"),
    ("pandas-concat-to-csv-semicolon.csv", "pd.concat([first, second]).to_csv(sep=';', decimal=',')", 1, [],
     "read.csv2(path, check.names = FALSE)[-1]", "pandas.read_csv(path, index_col=0, sep=';', decimal=',')"),
    ("pandas-concat-to-excel.xlsx", "pd.concat([first, second]).to_excel()", 1, [], XLSX,
     "pandas.read_excel(path, index_col=0)"),
    ("pandas-concat-sort-to-csv-tab.tsv", "pd.concat([first, second, first]).sort_values('age').to_csv(sep='\\t')",
     1, [], "read.delim(path, check.names = FALSE)[-1]", "pandas.read_csv(path, index_col=0, sep='\\t')"),
    ("pandas-sample-to-csv.csv", "scores.sample(frac=1).to_csv()", 1, [], CSV, "pandas.read_csv(path, index_col=0)"),
    ("pandas-sample-replace-to-csv.csv", "scores.sample(n=12, replace=True).to_csv()", 1, [],
     "read.csv(path, check.names = FALSE)[-1]", "pandas.read_csv(path, index_col=0)"),
    ("pandas-sample-replace-to-excel.xlsx", "drawn.to_excel()", 1, [], XLSX, "pandas.read_excel(path, index_col=0)"),
    ("pandas-sample-replace-to-csv-semicolon.csv", "drawn.to_csv(sep=';', decimal=',')", 1, [],
     "read.csv2(path, check.names = FALSE)[-1]", "pandas.read_csv(path, index_col=0, sep=';', decimal=',')"),
    ("pandas-reset-index-to-csv.csv", "kept.reset_index().to_csv()", 2, [],
     "read.csv(path, row.names = 1, check.names = FALSE)[-1]", "pandas.read_csv(path, index_col=[0, 1])"),
    ("pandas-reset-index-no-index.csv", "kept.reset_index().to_csv(index=False)", 1, [], CSV,
     "pandas.read_csv(path, index_col=0)"),
    ("pandas-concat-reset-index-to-excel.xlsx", "pd.concat([first, second]).reset_index().to_excel(index=False)", 1,
     [], XLSX, "pandas.read_excel(path, index_col=0)"),
    ("pandas-reset-index-twice.csv", "kept.reset_index().reset_index().to_csv(index=False)", 2, [],
     "read.csv(path, row.names = 1, check.names = FALSE)[-1]", "pandas.read_csv(path, index_col=[0, 1])"),
    ("pandas-filter-to-stata.dta", "kept.to_stata(version=118)", 1, [], DTA, "pandas.read_stata(path, index_col='index')"),
    ("pandas-one-column-sort-to-excel.xlsx", "answers.sort_values('comment').head(7).to_excel()", 1, [], XLSX,
     "pandas.read_excel(path, index_col=0)"),
    ("pandas-one-column-filter-to-excel.xlsx", "answers[answers.comment.str.len() > 4].to_excel()", 1, [], XLSX,
     "pandas.read_excel(path, index_col=0)"),
    ("pandas-one-column-sort-to-csv.csv", "answers.sort_values('comment').head(7).to_csv()", 1, [], CSV,
     "pandas.read_csv(path, index_col=0)"),
    # R's frames written again by pandas.
    ("pandas-rewrites-r-bootstrap.csv", "pandas.read_csv(r-write-csv-bootstrap.csv).to_csv()", 2, [],
     "read.csv(path, row.names = 1, check.names = FALSE)[-1]", "pandas.read_csv(path, index_col=[0, 1])"),
    ("pandas-rewrites-r-bootstrap-no-index.csv", "pandas.read_csv(r-write-csv-bootstrap.csv).to_csv(index=False)",
     1, [], CSV, "pandas.read_csv(path, index_col=0)"),
    ("pandas-rewrites-r-bootstrap.xlsx", "pandas.read_csv(r-write-csv-bootstrap.csv).to_excel()", 2, [], XLSX,
     "pandas.read_excel(path, index_col=[0, 1])"),
    ("pandas-rewrites-r-index-col.csv", "pandas.read_csv(r-write-csv-bootstrap.csv, index_col=0).to_csv()", 1, [],
     CSV, "pandas.read_csv(path, index_col=0)"),
    ("pandas-rewrites-r-twice.csv", "pandas.read_csv(pandas-rewrites-r-bootstrap.csv).to_csv()", 3, [],
     "read.csv(path, row.names = 1, check.names = FALSE)[-(1:2)]", "pandas.read_csv(path, index_col=[0, 1, 2])"),
    ("pandas-rewrites-r-chile.csv", "pandas.read_csv(r-write-csv-chile.csv).to_csv(index=False)", 1, [], CSV,
     "pandas.read_csv(path, index_col=0)"),
    ("pandas-rewrites-r-chile.dta", "pandas.read_csv(r-write-csv-chile.csv).to_stata(version=118)", 2, [], DTA,
     "pandas.read_stata(path, index_col='index').iloc[:, 1:]"),
    # Data columns under a writer's name for the rows' names.
    ("pandas-data-index-fractions.csv", "frame.to_csv(index=False)", 0, [], "read.csv(path, check.names = FALSE)",
     "pandas.read_csv(path)"),
    ("pandas-data-index-codes.csv", "frame.to_csv(index=False)", 0, [], "read.csv(path, check.names = FALSE)",
     "pandas.read_csv(path)"),
    ("pandas-data-index-missing.csv", "frame.to_csv(index=False)", 0, [], "read.csv(path, check.names = FALSE)",
     "pandas.read_csv(path)"),
    ("csv-unnamed-fractions-repeated.csv", "csv.writer", 0, [], "read.csv(path, check.names = FALSE)",
     "pandas.read_csv(path)"),
    ("csv-unnamed-missing.csv", "csv.writer", 0, [], "read.csv(path, check.names = FALSE)", "pandas.read_csv(path)"),
    ("r-data-rn-ties.csv", "write.csv(ranks, row.names = FALSE)", 0, [], "read.csv(path, check.names = FALSE)",
     "pandas.read_csv(path)"),
    ("r-data-rn-missing.csv", "write.csv(ranks, row.names = FALSE)", 0, [], "read.csv(path, check.names = FALSE)",
     "pandas.read_csv(path)"),
    ("r-data-rowname-repeats.csv", "fwrite(data.table(rowname = …, score = …))", 0, [],
     "read.csv(path, check.names = FALSE)", "pandas.read_csv(path)"),
]


def r_reading(path, k, call):
    script = ("path <- %s; k <- %d; d <- %s; cat(jsonlite::toJSON(list(rows = nrow(d), columns = names(d), "
              "numeric = names(d)[vapply(d, is.numeric, TRUE)])))" % (json.dumps(path), k, call))
    return json.loads(subprocess.run(["Rscript", "-e", script], check=True, capture_output=True, text=True).stdout)


def pandas_reading(path, call):
    frame = eval(call.replace("pandas.", "pd.", 1), {"pd": pd, "path": path})
    return {"rows": len(frame), "columns": [str(c) for c in frame.columns]}


expected = {}
for name, writer, k, ids, r_call, pandas_call in FILES:
    path = here(name)
    entry = {"writer": writer, "rowNames": k, "ids": ids}
    if name == "r-write-table-tab-rep.tsv":
        entry["headerLacksRowNames"] = True
    r = r_reading(path, k, r_call)
    if not isinstance(r["columns"], list):
        r["columns"] = [r["columns"]]
    if not isinstance(r["numeric"], list):
        r["numeric"] = [r["numeric"]]
    entry["r"] = {"call": r_call.replace("k)", "%d)" % k), "rows": r["rows"][0] if isinstance(r["rows"], list)
                  else r["rows"], "columns": r["columns"], "numeric": r["numeric"]}
    if pandas_call:
        p = pandas_reading(path, pandas_call)
        # pandas names an unnamed column "Unnamed: <place>", R keeps it unnamed.
        unnamed = [c if not (r == "" and re.fullmatch(r"Unnamed: \d+", c)) else "" for c, r in
                   zip(p["columns"], entry["r"]["columns"])]
        if (p["rows"], unnamed) != (entry["r"]["rows"], entry["r"]["columns"]):
            raise SystemExit("%s: R reads %r, pandas %r" % (name, entry["r"], p))
        entry["pandas"] = dict(call=pandas_call, **p)
    expected["row-names/" + name] = entry

with open(here("expected.json"), "w", encoding="utf-8") as out:
    out.write("{\n" + ",\n".join("%s: %s" % (json.dumps(name), json.dumps(entry, ensure_ascii=False))
                                  for name, entry in expected.items()) + "\n}\n")
