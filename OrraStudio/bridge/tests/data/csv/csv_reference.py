#!/usr/bin/python3
# Reference CSV text for the bridge's JSON-rows-to-CSV conversion, from Python's
# csv module: csv.writer(lineterminator="\n"), nested cells from
# json.dumps(separators=(",", ":"), ensure_ascii=False). Prints one C++ table
# row per case; the frozen rows live in BridgeCSVTests.cpp.
#   /usr/bin/python3 csv_reference.py
import csv
import io
import json

CASES = [
    ("first appearance order", '[{"b":1,"a":2},{"c":null}]'),
    ("array cell", '[{"list":["a","b"]}]'),
    ("comma in a header, line feed in a cell", '[{"total, all":"x","note":"line1\\nline2"}]'),
    ("quotes doubled", '[{"q":"say \\"hi\\""}]'),
    ("scalars", '[{"one":1,"zero":0,"half":2.5,"yes":true,"no":false,"none":null,"text":"plain"}]'),
    ("nested object kept in order, unicode kept", '[{"obj":{"z\\u00e9":"\\u00fc/","n":[1,2.5,null]}}]'),
    ("missing keys give empty cells", '[{"a":"1"},{"b":"2"},{"a":"3","b":"4"}]'),
    ("empty strings among others", '[{"a":"","b":""}]'),
]


def cell(value):
    if value is None:
        return ""
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, (list, dict)):
        return json.dumps(value, separators=(",", ":"), ensure_ascii=False)
    return str(value)


def to_csv(rows):
    columns = []
    for row in rows:
        for key in row:
            if key not in columns:
                columns.append(key)
    if not columns:
        return ""
    out = io.StringIO()
    writer = csv.writer(out, lineterminator="\n")
    writer.writerow(columns)
    for row in rows:
        writer.writerow([cell(row.get(column)) for column in columns])
    return out.getvalue()


def literal(text):
    return json.dumps(text, ensure_ascii=False)


for name, rows in CASES:
    print("{%s, R\"(%s)\", %s}," % (literal(name), rows, literal(to_csv(json.loads(rows)))))
