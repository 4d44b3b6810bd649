#!/usr/bin/python3
"""Writes the XLSX benchmark survey with openpyxl (write_only): a header row and
ROWS rows x 40 columns (a text id, 20 Likert items 1-5, 8 decimals, 6 short
texts, 2 free-text answers, a date, a group, a score). About 5 % of the cells
are blank or hold a missing marker. openpyxl writes every text as an inline
string; the workbook is then rewritten to keep its texts in a shared string
table, as Excel and most survey tools do.
Usage: make-xlsx-bench.py [OUT] [ROWS] (default bench/data/survey-200k.xlsx, 200000)."""
import datetime, os, random, re, sys, zipfile

from openpyxl import Workbook

out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "data", "survey-200k.xlsx")
rows = int(sys.argv[2]) if len(sys.argv) > 2 else 200_000
os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
random.seed(42)
markers = [None, None, "NA", "n/a", "-", "missing"]
words = ("the sessions were helpful and calm but the timing was hard for me with work "
         "family travel and shifts so I missed some of them although the group was kind").split()
short = ["yes", "no", "maybe", "often", "rarely", "Montréal", "Zürich", "São Paulo", "north", "south"]
start = datetime.date(2026, 1, 1)

def cell(value):
    return random.choice(markers) if random.random() < 0.05 else value

header = (["respondent_id"] + [f"Q{i}" for i in range(1, 21)] + [f"measure_{i}" for i in range(1, 9)]
          + [f"city_{i}" for i in range(1, 7)] + ["comment", "feedback", "start_date", "group", "total_score"])
book = Workbook(write_only=True)
sheet = book.create_sheet("Responses")
sheet.append(header)
for r in range(rows):
    row = [f"R{r:07d}"]
    row += [cell(random.randint(1, 5)) for _ in range(20)]
    row += [cell(round(random.gauss(50, 12), 2)) for _ in range(8)]
    row += [cell(random.choice(short)) for _ in range(6)]
    row += [cell(" ".join(random.choices(words, k=random.randint(4, 15)))) for _ in range(2)]
    row += [start + datetime.timedelta(days=random.randint(0, 364)),
            random.choice(["A", "B", "C"]), random.randint(20, 100)]
    sheet.append(row)
book.save(out)

def share_strings(path):
    """Moves the inline strings of every worksheet into xl/sharedStrings.xml."""
    inline = re.compile(r'<c r="([A-Z]+[0-9]+)"( s="[0-9]+")? t="inlineStr"><is><t( xml:space="preserve")?>(.*?)</t></is></c>')
    table, index = [], {}
    def shared(m):
        key = (m.group(3) or "", m.group(4))
        if key not in index:
            index[key] = len(table)
            table.append(key)
        return f'<c r="{m.group(1)}"{m.group(2) or ""} t="s"><v>{index[key]}</v></c>'
    with zipfile.ZipFile(path) as source:
        parts = {name: source.read(name) for name in source.namelist()}
    for name in parts:
        if name.startswith("xl/worksheets/") and name.endswith(".xml"):
            parts[name] = inline.sub(shared, parts[name].decode("utf-8")).encode("utf-8")
    items = "".join(f"<si><t{space}>{text}</t></si>" for space, text in table)
    parts["xl/sharedStrings.xml"] = (
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        '<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
        f'count="{len(table)}" uniqueCount="{len(table)}">{items}</sst>').encode("utf-8")
    types = parts["[Content_Types].xml"].decode("utf-8")
    parts["[Content_Types].xml"] = types.replace("</Types>",
        '<Override PartName="/xl/sharedStrings.xml" ContentType="application/'
        'vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/></Types>').encode("utf-8")
    rels = parts["xl/_rels/workbook.xml.rels"].decode("utf-8")
    parts["xl/_rels/workbook.xml.rels"] = rels.replace("</Relationships>",
        '<Relationship Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
        'sharedStrings" Target="sharedStrings.xml" Id="rIdSharedStrings"/></Relationships>').encode("utf-8")
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as target:
        for name, data in parts.items():
            target.writestr(name, data)
    return len(table)

shared_count = share_strings(out)
print(f"{out}: {rows} rows x {len(header)} columns, {shared_count} shared strings, "
      f"{os.path.getsize(out) / 1e6:.1f} MB")
