#!/usr/bin/python3
# The file shapes the text import has been asked about, and what independent
# readers make of them.
#
# 1. Writes the shapes of this folder that R does not write (make_fixtures.R
#    does, run it first): with Python's csv module, numpy.savetxt, lines
#    copied from files Debian ships (GDAL's s57agencies.csv from gdal-data
#    3.6.2, data.table's tests/fillheader.csv.bz2 from r-cran-data.table
#    1.14.8), and printf-like literals where the shape is the point.
# 2. Freezes into expected.json, for every shape in SHAPES (also those kept in
#    ../csv-titles and ../r-csv), what pandas.read_csv (pandas 1.5.3) reads
#    with the call given beside it, always with dtype=str and
#    keep_default_na=False: "call", "header" and "rows" (the cells as text).
#    When pandas takes the first field of every row as the index (the header
#    is one field short: R's row names), the header gains "" before the
#    columns and each row its index. Where R reads the shape cleanly, its
#    reading (the R call beside it) must give the same header and first row,
#    or the script stops.
#
# Run with /usr/bin/python3 from this folder, after Rscript make_fixtures.R.
import bz2
import csv
import io
import json
import os
import random
import subprocess

import numpy as np
import pandas as pd

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.dirname(HERE)
rng = random.Random(70)


def printf(name, text, encoding="utf-8"):
    """The bytes as written, as printf writes them."""
    with open(os.path.join(HERE, name), "wb") as out:
        out.write(text.encode(encoding))


def csv_file(name, header, rows, above=(), delimiter=",", encoding="utf-8", below=None):
    """Python's csv module; `above`: lines written as they stand before the
    header; `below`: {row index: lines written as they stand before that row}."""
    below = below or {}
    with open(os.path.join(HERE, name), "w", newline="", encoding=encoding) as out:
        for line in above:
            out.write(line + "\n")
        writer = csv.writer(out, delimiter=delimiter, lineterminator="\n")
        writer.writerow(header)
        for i, row in enumerate(rows):
            for line in below.get(i, []):
                out.write(line + "\n")
            writer.writerow(row)
        for line in below.get(len(rows), []):
            out.write(line + "\n")


# ---- shapes written here ----------------------------------------------------------

# Shapes of the first rounds: a header one field short of rows that end in a
# delimiter, or of some rows only; R's row names without quotes.
printf("trailing-delimiter.csv", "id,group\n1,A,\n2,B,\n")
printf("quoted-header-trailing-delimiter.csv", '"id","group"\n1,"A",\n2,"B",\n')
printf("some-rows-longer.csv", "id,group\n1,A,x\n2,B\n")
printf("rows-of-other-lengths.csv", "id,group\n1,A,x\n2,B,y,z\n")
printf("row-names-blank-line.csv", "id,group\nr1,1,A\n\nr2,2,B\n")
printf("quoted-row-names-last-empty.csv", '"id","group"\n"r1",1,\n"r2",2,\n')
# One column: names, a line holding a comma, a line of three fields below a
# title, and 101 lines of one field above a small table.
printf("one-column-names.csv", "participant\nalpha\nbeta\n\ngamma\n")
printf("one-column-comma-line.csv", "note\nhello, world\nfoo\nbar\n")
printf("title-over-one-row.csv", "title\na,b,c\n")
printf("long-one-field-run.csv", "".join("line %d\n" % i for i in range(101)) + "a,b\n1,2\n3,4\n")
# Space-separated text (R's write.table) and lines of words that are not.
printf("space-numbers.txt", "id score\n1 5\n2 NA\n")
printf("space-quoted-row-names.txt", '"x"\n"a" 1.5\n"b \\"c\\"" -2\n')
printf("words-full-names.txt", "name\nJohn Smith\nMary Jones\n")
printf("words-answers.txt", "comment\nit was fine\nnot bad at all\n")
printf("space-uneven.txt", "id score\n1 5\n2 6 7\n")
printf("one-column-numbers.txt", "score\n1\n2\n")

# A # line that is the header: GDAL's agency table (its first 13 lines: some
# names hold an unquoted comma, one row has no country).
with open("/usr/share/gdal/s57agencies.csv", encoding="ascii") as source:
    printf("s57-agencies.csv", "".join(source.readlines()[:13]))
# A BED file's track line above its # header.
printf("bed-track.tsv", "# track name=peaks\n#chrom\tstart\tend\tname\nchr1\t100\t200\ta\nchr2\t300\t400\tb\n"
                        "chr3\t500\t600\tc\n")
# numpy's header lines, the column names on the last.
np.savetxt(os.path.join(HERE, "numpy-header.csv"), np.arange(1, 13, dtype=float).reshape(4, 3), delimiter=",",
           header="simulation run 3\na,b,c")
# A row-number or count column named by a header beginning with #, one short row among the first eight.
printf("hash-header-short-row.csv", "#,name,comment\n1,Ann,good\n2,Bob\n3,Cy,fine\n4,Di,ok\n5,Ed,late\n")
printf("count-header-short-row.csv", "# of visits,site,note\n3,north,ok\n5,south\n2,east,rain\n4,west,ok\n")
# A comment with as many fields as the table, above the real header.
csv_file("comment-with-table-width.csv", ["id", "site", "score", "note"],
         [[str(i), rng.choice(["north", "south"]), str(rng.randint(1, 5)), rng.choice(["ok", "late, wet"])]
          for i in range(1, 7)], above=["# source: field office, wave 2, cleaned, v3"])

# Row names are unique: data.table's file whose quoted rows repeat their
# first field and end in a delimiter, and a printf of the same shape.
printf("fillheader.csv", bz2.open("/usr/lib/R/site-library/data.table/tests/fillheader.csv.bz2").read().decode("ascii"))
printf("quoted-trailing-delimiter.csv", '"a","b"\n"1","2",\n"3","4",\n"5","6",\n')


# A byte-order mark before the comments: a sampler's output as Stan writes it
# (settings above the header, adaptation and timing comments inside), and a
# comment of three fields above a table of four.
def draws(count):
    return [["%.4f" % rng.uniform(-9, -6), "%.3f" % rng.uniform(0, 1), "0.81", str(rng.randint(1, 3)),
             "%.4f" % rng.uniform(0, 1)] for _ in range(count)]


csv_file("stan-bom.csv", ["lp__", "accept_stat__", "stepsize__", "treedepth__", "theta"], draws(10),
         above=["# stan_version_major = 2", "# model = bernoulli_model", "# method = sample (Default)",
                "#   num_samples = 10"],
         below={0: ["# Adaptation terminated", "# Step size = 0.81", "# Diagonal elements of inverse mass matrix:",
                    "# 1.02, 0.97"],
                10: ["# ", "#  Elapsed Time: 0.02 seconds (Warm-up)"]},
         encoding="utf-8-sig")
csv_file("bom-comment-above-table.csv", ["id", "age", "score", "group"],
         [[str(i), str(rng.randint(18, 80)), "%.1f" % rng.uniform(1, 5), rng.choice("AB")] for i in range(1, 6)],
         above=["# wave 3, cleaned, final"], encoding="utf-8-sig")

# Rows beginning with # that have the table's field count, below a comment that has not.
printf("hash-tags.csv", "# exported from the monitor\ntag,count\n#metoo,5\nbudget,3\n#climate,7\n")

# One-column files whose values hold one space (R's write.table writes the others in make_fixtures.R).
printf("phone-one-column.csv", "phone\n555 1234\n555 9876\n555 0199\n")
printf("choices-one-column.csv", "choices\n1 3\n2 4\n1 2\n")

# Excel's separator line naming another character.
csv_file("excel-pipe-separator.csv", ["id", "name", "score"], [["1", "Ann, B.", "5"], ["2", "Bo", "3"], ["3", "Cy", "4"]],
         above=["sep=|"], delimiter="|")


# A comment inside a table with the table's field count: between a sampler's
# draws (a number column where the comment has text), and between a logger's
# readings (text where the readings hold times: "# " opens a comment).
csv_file("stan-comment-at-width.csv", ["lp__", "accept_stat__", "stepsize__", "treedepth__", "theta"], draws(12),
         above=["# stan_version_major = 2", "# model = bernoulli_model"],
         below={6: ["# a comment inside, 1, 2, 3, 4"]})
printf("logger-comment-at-width.csv", "time,temp,humidity\n08:00,21.5,40\n08:10,21.7,41\n"
                                      "# calibrated, 21.6, 40\n08:20,21.9,41\n08:30,22.0,42\n")

# A comment above a header that the types cannot prove: years above rates, a
# text-only table, a header with no rows.
printf("comment-above-years.csv", "# GDP per capita, constant prices, USD\n2019,2020,2021\n"
                                  "4.10,3.85,4.25\n4.20,3.90,4.30\n4.05,3.95,4.20\n")
csv_file("comment-above-text-table.csv", ["name", "group", "answer"],
         [["Ann", "north", "fine"], ["Bo", "south", "too long"], ["Cy", "north", "ok, mostly"]],
         above=["# source: office, wave 2, final"])
printf("comment-above-header-only.csv", "# exported, wave 2, final\nid,site,score\n")

# A byte-order mark before a quoted header: a first field holding the
# delimiter (Excel's "CSV UTF-8"), and every field quoted.
csv_file("bom-quoted-comma-header.csv", ["name, full", "age", "score"],
         [["Ann Lee", "34", "5"], ["Bo Ng", "41", "3"], ["Cy Okafor", "29", "4"]], encoding="utf-8-sig")
printf("bom-quoted-header.csv", '"id","group"\n1,A\n2,B\n', encoding="utf-8-sig")

# One data row under # lines: a BED track, numpy's savetxt, a VCF with one variant.
printf("bed-one-row.tsv", "# track name=peaks\n#chrom\tstart\tend\tname\nchr1\t100\t200\ta\n")
np.savetxt(os.path.join(HERE, "numpy-one-row.csv"), np.array([[1.5, 2.0, 3.25]]), delimiter=",", header="a,b,c")
printf("vcf-one-variant.tsv", "##fileformat=VCFv4.2\n##source=caller\n"
                              "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\n1\t12345\trs1\tA\tG\t50\tPASS\tDP=10\n")

# Row names that repeat only after the eighth row: quoted names and text,
# unquoted numbers, an empty last field (R refuses the file: "duplicate
# 'row.names' are not allowed").
printf("row-names-repeat-below-sample.csv", '"district","road","count"\n' + "".join(
    '"%s","%s",%d,\n' % (district, road, count) for district, road, count in
    [("Ashburton", "ACTON ROAD", 3), ("Buller", "ALMA ROAD", 1), ("Carterton", "BELVEDERE ROAD", 2),
     ("Dunedin", "CASTLE ST", 5), ("Far North", "KERIKERI ROAD", 1), ("Gisborne", "BACK ROAD", 4),
     ("Grey", "ARNOTT ST", 2), ("Hastings", "ELWOOD ROAD", 3), ("Ashburton", "ALLENS ROAD", 1),
     ("Buller", "PALMERSTON ST", 2)]))

# One column whose header is two words and whose values two numbers.
printf("phone-two-word-header.csv", "phone number\n555 1234\n555 9876\n555 0199\n")
printf("blood-pressure-one-column.csv", "blood pressure\n120 80\n135 85\n118 76\n")


# The years table with whole numbers, as printf writes such lines and
# as numpy writes item codes over scores with %g (semicolons, the codes a
# first row); a -1/-1 tie of a comment naming the columns over a header that
# names them too.
printf("years-whole-numbers.csv", "# GDP per capita, constant prices, USD\n2019,2020,2021\n1.5,2.5,3.5\n4,5,6\n"
                                  "7.25,8,9\n")
np.savetxt(os.path.join(HERE, "item-codes-semicolon.csv"),
           np.array([[101, 102, 103], [3, 4, 5], [2, 4, 4], [5, 3, 4], [4, 4, 2]]), fmt="%g", delimiter=";",
           header="Item scores; wave 2; coded")
csv_file("region-years-tie.csv", ["region", "2019", "2020"],
         [["north", "2400", "2450"], ["south", "1800", "1850"], ["east", "3100", "3010"]],
         above=["# region, 2019, 2020"])

# Two space-separated columns without a header: numpy's savetxt (%g, as
# statsmodels ships E6_jmulti.csv), and under a # line naming them.
np.savetxt(os.path.join(HERE, "savetxt-two-columns.txt"),
           np.array([[-0.00313258, 0.083], [0.0188713, 0.083], [0.0248036, 0.087], [0.0162776, 0.087]]), fmt="%g")
np.savetxt(os.path.join(HERE, "hash-names-space-numbers.txt"), np.array([[1.5, 2], [3, 4.25], [5, 6]]), fmt="%g",
           header="a b")

# A title line, then a # comment, then a table.
csv_file("title-comment-table.csv", ["region", "y2019", "y2020"],
         [["north", "2400", "2450"], ["south", "1800", "1850"], ["east", "3100", "3010"]],
         above=["Population by region", "# source: census 2021"])

# More than 100 # lines above a table: a VCF with 150 contigs (commas inside
# the ## lines, tabs in the table), and a sampler's output with 110 settings.
printf("vcf-150-contigs.tsv", "##fileformat=VCFv4.2\n" +
       "".join("##contig=<ID=%d,length=%d,assembly=GRCh38>\n" % (i, 1000000 + 7919 * i) for i in range(1, 151)) +
       "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\n1\t12345\trs1\tA\tG\t50\tPASS\tDP=10\n"
       "1\t23456\trs2\tC\tT\t42\tPASS\tDP=8\n2\t34567\trs3\tG\tA\t37\tq10\tDP=5\n")
csv_file("stan-110-settings.csv", ["lp__", "accept_stat__", "stepsize__", "treedepth__", "theta"], draws(6),
         above=["# opt%d = %d" % (i, i) for i in range(110)])

# A data row that begins with # and has the rows' types, no comment above it.
csv_file("hash-label-row.csv", ["item", "mean", "sd"],
         [["Age", "34.1", "9.8"], ["# of children", "1.8", "1.1"], ["Income", "52.3", "20.1"],
          ["Hours worked", "38.5", "7.2"]])

# A header-only file under # lines: BED's track line over its # header.
printf("bed-header-only.tsv", "# track name=peaks\n#chrom\tstart\tend\tname\n")

# A comment over a header of a label and years: settings a program writes,
# and comments in files written with ", " between fields (one as wide as the
# table, one a field short of it).
printf("settings-over-label-years.csv", "#source=census,year=2021,unit=thousands\nregion,2019,2020\n"
                                        "north,2400,2450\nsouth,1800,1850\neast,3100,3010\n")
printf("comma-space-comment.csv", "# source, census, thousands\nregion, 2019, 2020\nnorth, 2400, 2450\n"
                                  "south, 1800, 1850\neast, 3100, 3010\n")
printf("comma-space-short-comment.csv", "# exported by the office, wave 2\nregion, 2019, 2020\nnorth, 2400, 2450\n"
                                        "south, 1800, 1850\neast, 3100, 3010\n")

# A blank line among a VCF's ## lines, the contigs (holding commas) below it.
printf("vcf-blank-among-hash-lines.tsv", "##fileformat=VCFv4.2\n##source=caller\n\n" +
       "".join("##contig=<ID=%d,length=%d,assembly=GRCh38>\n" % (i, 1000000 + 7919 * i) for i in range(1, 9)) +
       "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\n1\t12345\trs1\tA\tG\t50\tPASS\tDP=10\n"
       "1\t23456\trs2\tC\tT\t42\tPASS\tDP=8\n2\t34567\trs3\tG\tA\t37\tq10\tDP=5\n")
# A blank line among the # lines above two space-separated columns of numbers.
printf("hash-blank-space-numbers.txt", "# a b\n\n# simulated\n1.5 2\n3 4.25\n5 6\n")

# A note among the first rows of a semicolon file with decimal commas.
csv_file("semicolon-decimal-comma-note.csv", ["id", "score", "weight", "height"],
         [["1", "2,5", "3,25", "1,5"], ["2", "3,5", "4,75", "1,25"], ["3", "1,25", "2,5", "4,5"]],
         delimiter=";", below={1: ["# note: checked, rounded, final, wave 2"]})

# A logger's comment written with tabs between its readings.
printf("logger-comment-tabs.tsv", "time\ttemp\thumidity\n08:00\t21.5\t40\n08:10\t21.7\t41\n"
                                  "# calibrated\t21.6\t40\n08:20\t21.9\t41\n08:30\t22.0\t42\n")

# Comment rows written by csv.writer over a label and years: one field short
# of the table and as wide as it; key:value pairs without "=", as wide and
# one short; a comment with no blanks and no "=" above a label and years.
csv_file("csv-writer-comment-over-years.csv", ["region", "2019", "2020"],
         [["north", "2400", "2450"], ["south", "1800", "1850"], ["east", "3100", "3010"]])
with open(os.path.join(HERE, "csv-writer-comment-over-years.csv"), encoding="utf-8") as f:
    body = f.read()
for name, comment in [("csv-writer-comment-over-years.csv", ["# Source", "national survey 2021"]),
                      ("csv-writer-wide-comment-over-years.csv", ["# Source", "national survey", "2021"])]:
    buffer = io.StringIO()
    csv.writer(buffer, lineterminator="\n").writerow(comment)
    printf(name, buffer.getvalue() + body)
printf("pairs-comment-over-years.csv", "#source:census,unit:thousands\n" + body)
printf("wide-pairs-comment-over-years.csv", "#source:census,unit:thousands,wave:2\n" + body)
printf("gdp-comment-over-years.csv", "#GDP,per capita,USD\n" + body)

# A title over one column of numbers.
csv_file("title-one-column.csv", ["score"], [["12"], ["15"], ["9"], ["11"]], above=["Income by region"])

# Readings commented out: in a logger's time column (tabs) and in a date column.
printf("logger-reading-commented.tsv", "time\ttemp\thumidity\n10:00\t21.5\t40\n#10:15\t35.0\t40\n"
                                      "10:30\t21.7\t41\n10:45\t21.9\t41\n11:00\t22.0\t42\n")
csv_file("dates-reading-commented.csv", ["day", "count"],
         [["2024-03-01", "12"], ["2024-03-03", "15"], ["2024-03-04", "9"], ["2024-03-05", "11"]],
         below={1: ["#2024-03-02,999"]})

# What spreadsheets write first: Excel's ";" file under a decimal-comma locale (byte-order mark,
# CRLF) with one half among whole numbers; a reading commented out under ids holding a letter;
# a title padded with commas to the table's width, as Excel and Google Sheets export it.
printf("excel-semicolon-decimal-comma.csv", "\ufeffid;alter;wert\r\n1;34;3\r\n2;41;4\r\n3;29;2,5\r\n4;38;5\r\n"
       "5;45;4\r\n6;50;3\r\n7;22;4\r\n8;31;5\r\n")
printf("hash-letter-id-row.csv", "id,age,score\nP01,34,2.5\nP02,41,3.0\n#P03,29,99\nP04,38,4.5\n")
printf("padded-title.csv", "\ufeffSurvey of reading habits,,\r\nid,age,score\r\n1,34,2.5\r\n2,41,3.0\r\n"
       "3,29,4.5\r\n4,38,3.5\r\n")

# The rows' names as pandas writes them after a filter and a sort: an empty
# name over the index, which keeps the rows' labels in their new order.
frame = pd.DataFrame({"score": [3.5, 4.0, 2.5, 5.0, 4.5, 1.5, 3.0, 4.0, 2.0, 5.0],
                      "group": ["a", "b", "a", "b", "a", "b", "a", "b", "a", "b"]})
frame[frame.score > 3].to_csv(os.path.join(HERE, "pandas-filter-to-csv.csv"))
frame.sort_values("score").to_csv(os.path.join(HERE, "pandas-sort-values-to-csv.csv"))

# Columns whose cells are mixed either way: the example survey with one gender
# written "2"; education in words with one "12"; scores with two "refused" of
# ten; Excel's semicolons with decimal commas beside one "k.A.".
with open(os.path.join(DATA, "..", "..", "..", "examples", "wellbeing-survey.csv"), encoding="utf-8") as f:
    survey = list(csv.reader(f))
survey[2][2] = "2"
csv_file("survey-gender-number.csv", survey[0], survey[1:])
csv_file("education-one-number.csv", ["id", "education", "score"],
         [[str(i + 1), e, str(s)] for i, (e, s) in enumerate(zip(
             ["High school", "Bachelor", "Master", "Bachelor", "12", "High school", "Master", "Bachelor",
              "High school", "Master", "Bachelor", "Master"], [3, 4, 5, 4, 2, 3, 5, 4, 3, 4, 5, 4]))])
csv_file("scores-two-refused.csv", ["id", "score"],
         [[str(i + 1), s] for i, s in enumerate(["12", "15", "refused", "9", "11", "14", "refused", "10", "13", "8"])])
printf("excel-decimal-commas-k-a.csv", "\ufeffid;wert;gewicht\r\n1;2,5;61,5\r\n2;3,75;72\r\n3;k.A.;58,25\r\n"
       "4;4,25;80,75\r\n5;1,5;66\r\n6;3;70,5\r\n")

# Excel's ";" file whose first column holds a formula's error (#DIV/0!) among decimal commas: rows, not comments.
printf("excel-error-first-column.csv", "\ufeffquote;n;gruppe\r\n0,5;4;A\r\n#DIV/0!;0;B\r\n1,25;8;A\r\n"
       "0,75;4;B\r\n#DIV/0!;0;A\r\n2;6;B\r\n")

# Rows beginning with # below a blank line and below a quoted line break: named by the lines a person counts.
printf("hash-row-after-blank-line.csv", "id,score\nA1,4\n\nA2,5\n#A3,3\nA4,2\n")
printf("hash-row-after-quoted-break.csv", 'id,note,score\nA1,"two\nlines",4\nA2,ok,5\n#A3,ok,3\nA4,ok,2\n')

# ---- what the readers make of them ------------------------------------------------

# (file under the test data folder, pandas.read_csv arguments, R call for the
# same reading or None). `path` in an R call is the file.
UNSPLIT = {"sep": "\x1f"}  # a byte no file holds: every line one field
SHAPES = [
    # R's write.table with row names (sep = ","), a title, a block of comments.
    ("r-csv/mtcars-write-table.csv", {}, None),
    ("r-csv/quoted-row-names.csv", {}, None),
    ("csv-titles/title-above-header.csv", {"skiprows": 1}, None),
    ("csv-titles/comment-block.csv", {"comment": "#"}, None),
    ("csv-shapes/trailing-delimiter.csv", {"index_col": False}, None),
    ("csv-shapes/some-rows-longer.csv", {"usecols": [0, 1]}, None),
    ("csv-shapes/rows-of-other-lengths.csv", {"usecols": [0, 1]}, None),
    ("csv-shapes/row-names-blank-line.csv", {}, None),
    ("csv-shapes/one-column-names.csv", {}, None),
    ("csv-shapes/one-column-comma-line.csv", {"usecols": [0]}, None),
    ("csv-shapes/title-over-one-row.csv", {"usecols": [0]}, None),
    ("csv-shapes/long-one-field-run.csv", {"usecols": [0]}, None),
    # Excel's separator line, comments, Stan, R's quotes on the row names,
    # one-field headers above rows ending in a delimiter, space-separated text.
    ("csv-titles/excel-separator-line.csv", {"sep": ";", "skiprows": 1}, None),
    ("csv-titles/comment-with-delimiter.csv", {"comment": "#"}, None),
    ("csv-titles/stan-output.csv", {"comment": "#"}, None),
    ("r-csv/commented-one-column.csv", {"comment": "#"}, None),
    ("r-csv/last-column-missing.csv", {}, None),
    ("csv-shapes/quoted-header-trailing-delimiter.csv", {"index_col": False}, None),
    ("csv-shapes/quoted-row-names-last-empty.csv", {}, None),
    ("csv-titles/one-column-trailing-delimiter.csv", {"index_col": False}, None),
    ("csv-titles/title-above-trailing-delimiter.csv", {"skiprows": 1, "index_col": False}, None),
    ("r-csv/mtcars-default.txt", UNSPLIT, None),
    ("csv-shapes/space-numbers.txt", UNSPLIT, None),
    ("csv-shapes/space-quoted-row-names.txt", UNSPLIT, None),
    ("csv-shapes/words-full-names.txt", {}, None),
    ("csv-shapes/words-answers.txt", {}, None),
    ("csv-shapes/space-uneven.txt", {}, None),
    ("csv-shapes/one-column-numbers.txt", {}, None),
    # A # line that is the header, and comments above a header.
    ("csv-shapes/s57-agencies.csv", {"usecols": range(4)}, None),
    ("csv-shapes/bed-track.tsv", {"sep": "\t", "header": 1},
     'read.table(path, sep = "\\t", skip = 1, header = TRUE, comment.char = "")'),
    ("csv-shapes/numpy-header.csv", {"header": 1}, 'read.csv(path, skip = 1, comment.char = "")'),
    ("csv-shapes/hash-column-under-comment.csv", {"header": 1}, 'read.csv(path, skip = 1, comment.char = "")'),
    ("csv-shapes/hash-header-short-row.csv", {}, 'read.csv(path, comment.char = "")'),
    ("csv-shapes/count-header-short-row.csv", {}, 'read.csv(path, comment.char = "")'),
    ("csv-shapes/comment-above-one-column.csv", {"comment": "#"}, 'read.csv(path, comment.char = "#")'),
    ("csv-shapes/comment-with-table-width.csv", {"skiprows": 1}, 'read.csv(path, comment.char = "#")'),
    # Row names are unique.
    ("csv-shapes/fillheader.csv", {"index_col": False}, None),
    ("csv-shapes/quoted-trailing-delimiter.csv", {"index_col": False}, None),
    # A byte-order mark before the comments.
    ("csv-shapes/stan-bom.csv", {"comment": "#", "encoding": "utf-8-sig"},
     'read.csv(path, comment.char = "#", fileEncoding = "UTF-8-BOM")'),
    ("csv-shapes/bom-comment-above-table.csv", {"comment": "#", "encoding": "utf-8-sig"},
     'read.csv(path, comment.char = "#", fileEncoding = "UTF-8-BOM")'),
    # Rows beginning with #.
    ("csv-shapes/hash-tags.csv", {"skiprows": 1}, 'read.csv(path, skip = 1, comment.char = "")'),
    # R's default write.table, named and not split.
    ("csv-shapes/iris-space-unquoted.txt", UNSPLIT, None),
    ("csv-shapes/dates-space-default.txt", UNSPLIT, None),
    ("csv-shapes/comma-in-text-space-default.txt", UNSPLIT, None),
    ("csv-shapes/phone-one-column.csv", {}, None),
    ("csv-shapes/choices-one-column.csv", {}, None),
    # Excel's separator line naming any one character.
    ("csv-shapes/excel-pipe-separator.csv", {"sep": "|", "skiprows": 1}, None),
    # A # record inside a table is a comment unless it has the rows' types.
    ("csv-shapes/stan-comment-at-width.csv", {"comment": "#"}, 'read.csv(path, comment.char = "#")'),
    ("csv-shapes/logger-comment-at-width.csv", {"comment": "#"}, 'read.csv(path, comment.char = "#")'),
    # A comment above a header that the types cannot prove.
    ("csv-shapes/comment-above-years.csv", {"comment": "#"}, 'read.csv(path, comment.char = "#")'),
    ("csv-shapes/comment-above-text-table.csv", {"comment": "#"}, 'read.csv(path, comment.char = "#")'),
    ("csv-shapes/comment-above-r-answers.csv", {"comment": "#"}, 'read.csv(path, comment.char = "#")'),
    ("csv-shapes/comment-above-header-only.csv", {"comment": "#"}, None),
    # R's write.table with quote = FALSE and row names: named, not split.
    ("csv-shapes/iris-space-row-names.txt", UNSPLIT, None),
    ("csv-shapes/factor-number-space-row-names.txt", UNSPLIT, None),
    # A byte-order mark changes nothing.
    ("csv-shapes/bom-quoted-comma-header.csv", {"encoding": "utf-8-sig"},
     'read.csv(path, fileEncoding = "UTF-8-BOM")'),
    ("csv-shapes/bom-quoted-header.csv", {"encoding": "utf-8-sig"}, 'read.csv(path, fileEncoding = "UTF-8-BOM")'),
    ("csv-shapes/bom-r-row-names-na-empty.csv", {"encoding": "utf-8-sig"}, None),
    # One data row under # lines.
    ("csv-shapes/bed-one-row.tsv", {"sep": "\t", "header": 1},
     'read.table(path, sep = "\\t", skip = 1, header = TRUE, comment.char = "")'),
    ("csv-shapes/numpy-one-row.csv", {}, 'read.csv(path, comment.char = "")'),
    ("csv-shapes/hash-column-one-row.csv", {"header": 1}, 'read.csv(path, skip = 1, comment.char = "")'),
    ("csv-shapes/vcf-one-variant.tsv", {"sep": "\t", "header": 2},
     'read.table(path, sep = "\\t", skip = 2, header = TRUE, comment.char = "")'),
    # Row names decided on every row.
    ("csv-shapes/row-names-repeat-below-sample.csv", {"index_col": False}, None),
    # One column whose header is two words.
    ("csv-shapes/phone-two-word-header.csv", {}, None),
    ("csv-shapes/blood-pressure-one-column.csv", {}, None),
    # The years table with whole numbers, counts and codes, and a tie: the
    # reading R and pandas give told the file has # comments.
    ("csv-shapes/years-whole-numbers.csv", {"comment": "#"}, 'read.csv(path, comment.char = "#")'),
    ("csv-shapes/years-r-whole-numbers.csv", {"comment": "#"}, 'read.csv(path, comment.char = "#")'),
    ("csv-shapes/population-counts.csv", {"comment": "#"}, 'read.csv(path, comment.char = "#")'),
    ("csv-shapes/item-codes-semicolon.csv", {"comment": "#", "sep": ";"},
     'read.csv(path, comment.char = "#", sep = ";")'),
    ("csv-shapes/region-years-tie.csv", {"comment": "#"}, 'read.csv(path, comment.char = "#")'),
    # Two space-separated columns, named and not split.
    ("csv-shapes/savetxt-two-columns.txt", UNSPLIT, None),
    ("csv-shapes/hash-names-space-numbers.txt", dict(UNSPLIT, comment="#"), None),
    ("csv-shapes/r-one-column-no-header.txt", UNSPLIT, None),
    ("csv-shapes/dates-two-columns.txt", UNSPLIT, None),
    # A title line, then a # comment, then a table.
    ("csv-shapes/title-comment-table.csv", {"skiprows": 1, "comment": "#"},
     'read.csv(path, skip = 1, comment.char = "#")'),
    # More than 100 # lines above a table.
    ("csv-shapes/vcf-150-contigs.tsv", {"sep": "\t", "header": 151},
     'read.table(path, sep = "\\t", skip = 151, header = TRUE, comment.char = "")'),
    ("csv-shapes/stan-110-settings.csv", {"comment": "#"}, 'read.csv(path, comment.char = "#")'),
    # A data row that begins with # and has the rows' types.
    ("csv-shapes/hash-label-row.csv", {}, 'read.csv(path)'),
    # R's row names over a text-only or one-number frame, named and not split.
    ("csv-shapes/r-row-names-text-only.txt", UNSPLIT, None),
    ("csv-shapes/r-row-names-one-number.txt", UNSPLIT, None),
    # A comment over a header of a label and years.
    ("csv-shapes/settings-over-label-years.csv", {"comment": "#"}, 'read.csv(path, comment.char = "#")'),
    ("csv-shapes/comma-space-comment.csv", {"comment": "#"}, 'read.csv(path, comment.char = "#")'),
    ("csv-shapes/comma-space-short-comment.csv", {"comment": "#"}, 'read.csv(path, comment.char = "#")'),
    ("csv-shapes/settings-over-csv2-row-names.csv", {"sep": ";", "comment": "#", "index_col": 0},
     'read.csv(path, sep = ";", comment.char = "#")'),
    # A blank line among the # lines above a table.
    ("csv-shapes/vcf-blank-among-hash-lines.tsv", {"sep": "\t", "skiprows": 11},
     'read.table(path, sep = "\\t", skip = 11, header = TRUE, comment.char = "")'),
    ("csv-shapes/hash-blank-space-numbers.txt", dict(UNSPLIT, comment="#"), None),
    # A note in a semicolon file with decimal commas; a logger's comment written with tabs.
    ("csv-shapes/semicolon-decimal-comma-note.csv", {"sep": ";", "comment": "#"},
     'read.csv(path, sep = ";", comment.char = "#")'),
    ("csv-shapes/logger-comment-tabs.tsv", {"sep": "\t", "comment": "#"},
     'read.table(path, sep = "\\t", header = TRUE, comment.char = "#")'),
    # A title over a comment over a table of two columns.
    ("csv-shapes/title-comment-two-columns.csv", {"skiprows": 1, "comment": "#"},
     'read.csv(path, skip = 1, comment.char = "#")'),
    # Comments without "=" over a label and years: write.csv2's example, csv.writer's rows, key:value pairs,
    # and a comment with no blanks.
    ("csv-shapes/csv2-comment-decimal-commas.csv", {"sep": ";", "comment": "#", "index_col": 0},
     'read.csv2(path, comment.char = "#")'),
    ("csv-shapes/csv-writer-comment-over-years.csv", {"comment": "#"}, 'read.csv(path, comment.char = "#")'),
    ("csv-shapes/csv-writer-wide-comment-over-years.csv", {"comment": "#"}, 'read.csv(path, comment.char = "#")'),
    ("csv-shapes/pairs-comment-over-years.csv", {"comment": "#"}, 'read.csv(path, comment.char = "#")'),
    ("csv-shapes/wide-pairs-comment-over-years.csv", {"comment": "#"}, 'read.csv(path, comment.char = "#")'),
    ("csv-shapes/gdp-comment-over-years.csv", {"comment": "#"}, 'read.csv(path, comment.char = "#")'),
    # Titles over tables of two columns and of one; a title and a comment over write.table's defaults
    # (R's read.table(path, header = TRUE, skip = 1): grade, books and 3 rows; not split here).
    ("csv-shapes/title-two-years.csv", {"skiprows": 1}, 'read.csv(path, skip = 1)'),
    ("csv-shapes/title-two-decimal-commas.csv", {"sep": ";", "skiprows": 1}, 'read.csv2(path, skip = 1)'),
    ("csv-shapes/title-two-text-columns.csv", {"skiprows": 1}, 'read.csv(path, skip = 1)'),
    ("csv-shapes/title-one-column.csv", {"skiprows": 1}, 'read.csv(path, skip = 1)'),
    ("csv-shapes/sentence-title-one-column.csv", {"skiprows": 1}, 'read.csv(path, skip = 1)'),
    ("csv-shapes/title-comment-space-separated.txt", dict(UNSPLIT, skiprows=1, comment="#"), None),
    # Readings commented out: a time, a date, R's quoted row name (R's read.csv(path, comment.char = "#"):
    # temp, hum under the row names site A, site C, site D).
    ("csv-shapes/logger-reading-commented.tsv", {"sep": "\t", "comment": "#"},
     'read.table(path, sep = "\\t", header = TRUE, comment.char = "#")'),
    ("csv-shapes/dates-reading-commented.csv", {"comment": "#"}, 'read.csv(path, comment.char = "#")'),
    ("csv-shapes/r-row-names-reading-commented.csv", {"comment": "#"}, None),
    # What spreadsheets and R write first (the import's own reading of each is beside it in the
    # test table): decimal commas stay text; write.csv's row names; a # row kept; a padded title.
    ("csv-shapes/excel-semicolon-decimal-comma.csv", {"sep": ";"}, 'read.csv(path, sep = ";")'),
    ("csv-shapes/write-csv-row-names.csv", {"index_col": 0}, 'read.csv(path)'),
    ("csv-shapes/hash-letter-id-row.csv", {}, 'read.csv(path, comment.char = "")'),
    ("csv-shapes/padded-title.csv", {"skiprows": 1}, 'read.csv(path, skip = 1)'),
    # The rows' names in any order (R's na.omit, subset, order, ids; write.csv2; pandas after a
    # filter and a sort); columns whose cells are mixed either way; # rows named by their lines.
    ("csv-shapes/na-omit-airquality.csv", {"index_col": 0}, 'read.csv(path)'),
    ("csv-shapes/subset-toothgrowth.csv", {"index_col": 0}, 'read.csv(path)'),
    ("csv-shapes/order-toothgrowth.csv", {"index_col": 0}, 'read.csv(path)'),
    ("csv-shapes/ids-as-row-names.csv", {"index_col": 0}, 'read.csv(path)'),
    ("csv-shapes/write-csv2-na-omit.csv", {"sep": ";", "index_col": 0}, 'read.csv2(path)'),
    ("csv-shapes/pandas-filter-to-csv.csv", {"index_col": 0}, 'read.csv(path)'),
    ("csv-shapes/pandas-sort-values-to-csv.csv", {"index_col": 0}, 'read.csv(path)'),
    ("csv-shapes/write-table-tab-decimal-comma.tsv", {"sep": "\t"}, 'read.delim(path, dec = ",")'),
    ("csv-shapes/survey-gender-number.csv", {}, 'read.csv(path)'),
    ("csv-shapes/education-one-number.csv", {}, 'read.csv(path)'),
    ("csv-shapes/scores-two-refused.csv", {}, 'read.csv(path)'),
    ("csv-shapes/excel-decimal-commas-k-a.csv", {"sep": ";", "encoding": "utf-8-sig"},
     'read.csv2(path, fileEncoding = "UTF-8-BOM")'),
    ("csv-shapes/excel-error-first-column.csv", {"sep": ";", "encoding": "utf-8-sig"},
     'read.csv2(path, fileEncoding = "UTF-8-BOM")'),
    ("csv-shapes/hash-row-after-blank-line.csv", {}, 'read.csv(path, comment.char = "")'),
    ("csv-shapes/hash-row-after-quoted-break.csv", {}, 'read.csv(path, comment.char = "")'),
]


def call_text(arguments):
    shown = {key: (list(value) if isinstance(value, range) else value) for key, value in arguments.items()}
    return "pandas.read_csv(path" + "".join(", %s=%r" % item for item in shown.items()) + \
        ", dtype=str, keep_default_na=False)"


def pandas_reading(path, arguments):
    frame = pd.read_csv(path, dtype=str, keep_default_na=False, **arguments)
    header, rows = list(frame.columns), [list(row) for row in frame.itertuples(index=False)]
    if len(frame) and not isinstance(frame.index, pd.RangeIndex):  # the rows' first fields, which the header lacks
        header = [""] + header
        rows = [[str(name)] + row for name, row in zip(frame.index, rows)]
    return header, rows


def r_reading(path, call):
    # A line break inside a cell travels as the byte 0x1E, so each record stays on one line.
    script = ('path <- %s; d <- %s; d[] <- lapply(d, as.character); d[is.na(d)] <- "NA"; '
              'd[] <- lapply(d, function(x) gsub("\\n", "\\036", x, fixed = TRUE)); '
              'writeLines(c(paste(names(d), collapse = "\\037"), paste(unlist(d[1, ]), collapse = "\\037")))'
              % (json.dumps(path), call.replace("read.csv(path", "read.csv(path, check.names = FALSE, "
                                                "colClasses = \"character\"")
                                         .replace("read.csv2(path", "read.csv2(path, check.names = FALSE, "
                                                  "colClasses = \"character\"")
                                         .replace("read.table(path", "read.table(path, check.names = FALSE, "
                                                  "colClasses = \"character\"")
                                         .replace("read.delim(path", "read.delim(path, check.names = FALSE, "
                                                  "colClasses = \"character\"")))
    lines = subprocess.run(["Rscript", "-e", script], check=True, capture_output=True, text=True).stdout.split("\n")
    return lines[0].split("\x1f"), [cell.replace("\x1e", "\n") for cell in lines[1].split("\x1f")]


expected = {}
for name, arguments, r_call in SHAPES:
    path = os.path.join(DATA, name)
    header, rows = pandas_reading(path, arguments)
    if r_call:
        r_header, r_first = r_reading(path, r_call)
        # R trims the blanks around column names, where pandas keeps them.
        if (r_header, r_first) != ([h.strip() for h in header], rows[0]):
            raise SystemExit("%s: R reads %r %r, pandas %r %r" % (name, r_header, r_first, header, rows[0]))
    expected[name] = {"call": call_text(arguments), "r": r_call, "header": header, "rows": rows}

with open(os.path.join(HERE, "expected.json"), "w", encoding="utf-8") as out:
    out.write("{\n" + ",\n".join("%s: %s" % (json.dumps(name), json.dumps(entry, ensure_ascii=False))
                                  for name, entry in expected.items()) + "\n}\n")
