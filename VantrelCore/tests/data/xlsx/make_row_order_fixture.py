#!/usr/bin/python3
"""Writes row_order.xlsx for XLSXRowOrderTests and prints the rows that
openpyxl.load_workbook(path, data_only=True) reads from it: cells written out
of column order and cells repeating a reference (the later one counts).

Run from this folder: /usr/bin/python3 make_row_order_fixture.py"""
import zipfile

import openpyxl

SHEET = ('<?xml version="1.0" encoding="UTF-8"?>'
         '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>'
         '<row r="1"><c r="A1" t="inlineStr"><is><t>id</t></is></c><c r="B1" t="inlineStr"><is><t>answer</t></is></c>'
         '<c r="C1" t="inlineStr"><is><t>extra</t></is></c></row>'
         # out of column order
         '<row r="2"><c r="C2"><v>7</v></c><c r="A2"><v>1</v></c><c r="B2"><v>2</v></c></row>'
         # B3 twice: the later text replaces the earlier
         '<row r="3"><c r="A3"><v>3</v></c><c r="B3" t="inlineStr"><is><t>first</t></is></c>'
         '<c r="B3" t="inlineStr"><is><t>second</t></is></c></row>'
         # the only value is replaced by a missing marker: nothing meaningful is left
         '<row r="4"><c r="A4" t="inlineStr"><is><t>keep</t></is></c><c r="A4" t="inlineStr"><is><t>NA</t></is></c></row>'
         # a missing marker replaced by a value, out of order
         '<row r="5"><c r="B5" t="inlineStr"><is><t>n/a</t></is></c><c r="A5"><v>5</v></c>'
         '<c r="B5" t="inlineStr"><is><t>late</t></is></c></row>'
         '</sheetData></worksheet>')

WORKBOOK = ('<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
            'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>'
            '<sheet name="Data" sheetId="1" r:id="rId1"/></sheets></workbook>')
RELS = ('<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/'
        'relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
        'relationships/worksheet" Target="worksheets/sheet1.xml"/></Relationships>')
ROOT_RELS = ('<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/'
             'relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
             'relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>')
CONTENT_TYPES = ('<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/'
                 'content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.'
                 'relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override '
                 'PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.'
                 'sheet.main+xml"/><Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/'
                 'vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/></Types>')

with zipfile.ZipFile("row_order.xlsx", "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("[Content_Types].xml", CONTENT_TYPES)
    z.writestr("_rels/.rels", ROOT_RELS)
    z.writestr("xl/workbook.xml", WORKBOOK)
    z.writestr("xl/_rels/workbook.xml.rels", RELS)
    z.writestr("xl/worksheets/sheet1.xml", SHEET)

sheet = openpyxl.load_workbook("row_order.xlsx", data_only=True)["Data"]
for row in sheet.iter_rows(values_only=True):
    print(["" if v is None else str(v) for v in row])
