#!/usr/bin/python3
"""Writes the .xlsx fixtures of XLSXImporterTests and prints the cells that
openpyxl.load_workbook(path, data_only=True) reads from them, in the form the
tests freeze (numbers as the stored text, dates as serial numbers).

Run from this folder: /usr/bin/python3 make_xlsx_fixtures.py
openpyxl writes the ordinary workbooks; the ones that need inline strings,
odd references or broken parts are written by hand with zipfile."""
import datetime
import zipfile

import openpyxl
from openpyxl.utils.datetime import to_excel


def survey():
    wb = openpyxl.Workbook()
    cb = wb.active
    cb.title = "Codebook"
    cb.append(["variable", "label"])
    cb.append(["age", "Age in years"])
    ws = wb.create_sheet("Data")
    ws.append(["Survey 2024"])                       # title row, one cell
    ws.append(["id", "name", "score", "agree", "visited"])
    ws.append([1, "  Ann", 2.5, True, datetime.datetime(2024, 1, 15)])
    ws.append([2, "Bo", 0.1, False, datetime.datetime(2023, 12, 31, 12, 0)])
    ws.append(["NA", None, "", None, None])           # wholly missing: dropped
    ws["A6"] = 3                                      # A6 and C6 only: a gap
    ws["C6"] = -7
    wb.save("survey.xlsx")


def codebook_fallback():
    wb = openpyxl.Workbook()
    data = wb.active
    data.title = "Data"
    data.append(["a", "b"])                           # header, no data rows
    cb = wb.create_sheet("Variable CODEBOOK")
    cb.append(["variable", "label"])
    cb.append(["age", "Age"])
    wb.save("codebook_fallback.xlsx")


def cell_text(v):
    if v is None:
        return ""
    if isinstance(v, bool):
        return "TRUE" if v else "FALSE"
    if isinstance(v, (datetime.datetime, datetime.date)):
        v = to_excel(v)
    if isinstance(v, float) and v.is_integer():
        return str(int(v))
    return repr(v) if isinstance(v, float) else str(v)


CONTENT_TYPES = ('<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/'
                 'content-types"/>')
WORKBOOK = ('<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
            'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>{}</sheets></workbook>')
RELS = ('<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/'
        'relationships">{}</Relationships>')
SHEET = ('<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
         '<sheetData>{}</sheetData></worksheet>')


def handmade(path, sheets, shared=None, rels=True):
    """sheets: list of (name, target, sheet xml or None)."""
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", CONTENT_TYPES)
        z.writestr("xl/workbook.xml", WORKBOOK.format("".join(
            f'<sheet name="{n}" sheetId="{i + 1}" r:id="rId{i + 1}"/>' for i, (n, _, _) in enumerate(sheets))))
        if rels:
            z.writestr("xl/_rels/workbook.xml.rels", RELS.format("".join(
                f'<Relationship Id="rId{i + 1}" Type="worksheet" Target="{t}"/>' for i, (_, t, _) in enumerate(sheets))))
        for _, t, xml in sheets:
            if xml is not None:
                z.writestr("xl/" + t.lstrip("/").removeprefix("xl/"), xml)
        if shared is not None:
            z.writestr("xl/sharedStrings.xml", shared)


def handmade_fixtures():
    shared = ('<sst><si><t>  lead</t></si><si><r><t>Ri</t></r><r><t>ch</t></r><rPh><t>x</t></rPh></si></sst>')
    rows = (
        '<row r="1"><c r="A1" t="inlineStr"><is><t> id </t></is></c><c r="$B$1" t="inlineStr"><is><t>s</t></is></c>'
        '<c r="c1" t="s"><v>1</v></c><c r="D1" t="str"><v>flag</v></c></row>'
        '<row r="2"><c r="A2"><v> 12.50 </v></c><c r="B2" t="s"><v>0</v></c><c r="C2" t="e"><v>#DIV/0!</v></c>'
        '<c r="D2" t="b"><v>1</v></c><c r="ZZZZZZ2"><v>5</v></c></row>'
        '<row r="3"><c r="A3" t="inlineStr"><is><t>NA</t></is></c></row>'
        '<row><c r="A4"><v>4</v><f>1+3</f></c><c r="B4" t="s"><v>9</v></c><c><v>lost</v></c><c r="D4" t="b"><v>0</v></c></row>'
    )
    handmade("handmade.xlsx", [("Sheet1", "worksheets/sheet1.xml", SHEET.format(rows))], shared)
    handmade("no_rels.xlsx", [("Sheet1", "worksheets/sheet1.xml", SHEET.format(rows))], shared, rels=False)
    # A target that leaves the extracted workbook: the test plants a readable
    # worksheet at the place it names, which must never be read.
    handmade("escaping_target.xlsx", [("Sheet1", "../../escape.xml", None)])
    handmade("absolute_target.xlsx", [("Sheet1", "/xl/worksheets/data.xml", SHEET.format(
        '<row r="1"><c r="A1" t="inlineStr"><is><t>x</t></is></c><c r="B1" t="inlineStr"><is><t>y</t></is></c></row>'
        '<row r="2"><c r="A2"><v>1</v></c><c r="B2"><v>2</v></c></row>'))])
    handmade("broken_sheet.xlsx", [("Sheet1", "worksheets/sheet1.xml", SHEET.format("<row><c r=\"A1\"><v>1</c></row>"))])
    # Header cells at A1 and XFD1, then one-cell rows: padding would ask for
    # 6,200 x 16,384 cells, beyond the 100,000,000-cell limit.
    wide = ('<row r="1"><c r="A1" t="inlineStr"><is><t>a</t></is></c><c r="XFD1" t="inlineStr"><is><t>z</t></is></c></row>'
            + "".join(f'<row r="{r}"><c r="A{r}"><v>{r}</v></c></row>' for r in range(2, 6202)))
    handmade("too_many_cells.xlsx", [("Sheet1", "worksheets/sheet1.xml", SHEET.format(wide))])


if __name__ == "__main__":
    survey()
    codebook_fallback()
    handmade_fixtures()
    for name in ("survey.xlsx", "codebook_fallback.xlsx"):
        wb = openpyxl.load_workbook(name, data_only=True)
        for ws in wb.worksheets:
            print(name, ws.title)
            for row in ws.iter_rows(values_only=True):
                print("  ", [cell_text(v) for v in row])
