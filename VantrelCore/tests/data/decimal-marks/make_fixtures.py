# Writes the files of this folder that Python writes (Python 3.11, pandas
# 1.5, openpyxl 3.0; the "de_DE.UTF-8" locale): /usr/bin/python3
# make_fixtures.py, then Rscript make_fixtures.R, which writes R's files and
# freezes what R reads of every file into r-readings.json.
import csv
import locale
import random

import openpyxl
import pandas as pd

rng = random.Random(124)

# Python's csv module with a German locale's number formatting: semicolons
# between the fields, decimal commas, and full stops as thousands marks in
# the incomes ("45.000"), as locale.format_string writes them with grouping.
locale.setlocale(locale.LC_ALL, "de_DE.UTF-8")
with open("python-csv-de-locale.csv", "w", newline="", encoding="utf-8") as f:
    w = csv.writer(f, delimiter=";")
    w.writerow(["id", "einkommen", "gewicht", "zufrieden", "gruppe"])
    for i in range(1, 31):
        w.writerow([
            i,
            locale.format_string("%d", rng.choice([850, 1200, 2400, 3150, 45000, 12500, 980, 5600]), grouping=True),
            locale.format_string("%.1f", rng.uniform(52, 95)),
            rng.randint(1, 5),
            rng.choice(["A", "B", "C"]),
        ])
locale.setlocale(locale.LC_ALL, "C")

# A sheet as Excel in a German locale saves it as "CSV UTF-8": a byte-order
# mark, semicolons, CRLF line ends, no quotes; incomes with thousands marks
# only (no decimal anywhere), and a multi-select answer exported with
# numeric choices ("1,2", "1,3,5").
with open("excel-de-thousands-lists.csv", "w", newline="", encoding="utf-8-sig") as f:
    f.write("id;alter;einkommen;q5;punkte;anmerkung\r\n")
    incomes = ["1.200", "45.000", "850", "2.400", "12.500", "980", "3.150", "1.050"]
    choices = ["1,2", "1,3,5", "2", "3", "2,4", "1", "1,2,3", "4"]
    notes = ["gut", "", "zu lang", "ok", "", "klar", "", "schwierig"]
    for i in range(1, 25):
        f.write(f"{i};{rng.randint(19, 67)};{incomes[i % 8]};{choices[(i * 3) % 8]};{rng.randint(0, 40)};{notes[i % 8]}\r\n")

# A ";" file a writer with the full stop as decimal mark wrote: US amounts
# with thousands commas ("45,000"), rates with decimal points, and choices
# listed with commas.
with open("us-amounts-semicolon.csv", "w", newline="", encoding="utf-8") as f:
    w = csv.writer(f, delimiter=";")
    w.writerow(["id", "amount", "rate", "choices", "region"])
    amounts = ["45,000", "1,200", "850", "12,500", "2,400", "980", "3,150", "1,050,000"]
    lists = ["1,2", "1,3,5", "2", "3", "2,4", "1"]
    for i in range(1, 25):
        w.writerow([i, amounts[i % 8], f"{rng.uniform(1, 9):.2f}", lists[i % 6], rng.choice(["north", "south"])])

# pandas' to_csv with the decimal comma (sep=";", decimal=","): floats with
# decimal commas, a whole-number column, a text column.
frame = pd.DataFrame({
    "score": [round(rng.uniform(1, 5), 2) for _ in range(20)],
    "visits": [rng.randint(0, 12) for _ in range(20)],
    "site": [rng.choice(["Bern", "Basel"]) for _ in range(20)],
})
frame.to_csv("pandas-to-csv-decimal-comma.csv", sep=";", decimal=",", index=False)

# pandas' to_csv of a frame written with full stops holding one answer typed
# with a decimal comma ("2,5"): the file's mark is the full stop.
hours = [round(rng.uniform(4, 9), 1) for _ in range(20)]
pd.DataFrame({
    "hours": [str(h) for h in hours[:7]] + ["2,5"] + [str(h) for h in hours[8:]],
    "age": [rng.randint(18, 70) for _ in range(20)],
    "group": [rng.choice(["control", "treatment"]) for _ in range(20)],
}).to_csv("point-file-lone-decimal-comma.csv", index=False)

# openpyxl: numbers typed as numbers (whatever the locale, a workbook stores
# them with the full stop), and text typed where numbers were meant: heights
# written as text with decimal commas, choices listed with commas.
book = openpyxl.Workbook()
sheet = book.active
sheet.title = "Daten"
sheet.append(["id", "gewicht", "groesse", "q5", "punkte"])
for i in range(1, 21):
    sheet.append([
        i,
        round(rng.uniform(52, 95), 1),
        f"{rng.uniform(150, 195):.1f}".replace(".", ","),
        ["1,2", "1,3,5", "2", "3", "2,4"][i % 5],
        rng.randint(0, 40),
    ])
book.save("openpyxl-decimal-strings.xlsx")
