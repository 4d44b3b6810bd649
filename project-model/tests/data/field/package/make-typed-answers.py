#!/usr/bin/python3
"""The typed answer values a field package's response carries for an answer
text v of an item of type t, as Python reads them back with json.loads:
likert -> int when v is [+-]digits within 64 bits, else the text; numeric ->
the int of the trimmed text when it is [+-]digits within 64 bits, else the
float of the trimmed decimal literal when it is finite and holds the literal's
value exactly (decimal.Decimal of the float's repr equals that of the
literal), else the text; choice -> the text; another spelling of one of the
three (" Numeric", "Likert": trimmed, lower-cased) as that type; any other
type ("scale", "") as likert, the key every reader takes first when the type
names none; an empty v -> three nulls.

Writes typed-answers.json. Run from this folder: /usr/bin/python3 make-typed-answers.py
"""
import decimal
import json
import math
import re

ANSWERS = ["4", " 4", "4.0", "four", "3.50", "7", "-12", "+5", "007", "99999999999999999999",
           "1e3", "-0.5", ".5", "5.", "inf", "nan", "1e999", "0x10", "1,5", " 2.5\t", "", "9007199254740993",
           " 9007199254740993 ", "123456789012345678901", "9007199254740993.0", "0.1000000000000000000001",
           "1e-400", "-0", "2.50e1"]
TYPES = ["likert", "numeric", "choice", "Likert", " Numeric", "scale", ""]


def typed(v, t):
    values = {"likertValue": None, "numericValue": None, "choiceValue": None}
    if v == "":
        return values
    if t not in ("likert", "numeric", "choice"):
        t = t.strip().lower()
        if t not in ("numeric", "choice"):
            t = "likert"
    if t == "likert":
        whole = re.fullmatch(r"[+-]?[0-9]+", v) and -2**63 <= int(v) < 2**63
        values["likertValue"] = int(v) if whole else v
    elif t == "numeric":
        whole = re.fullmatch(r"[+-]?[0-9]+", v.strip()) and -2**63 <= int(v.strip()) < 2**63
        literal = re.fullmatch(r"[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?", v.strip())
        number = float(v.strip()) if literal else None
        exact = number is not None and math.isfinite(number) and decimal.Decimal(repr(number)) == decimal.Decimal(v.strip())
        values["numericValue"] = int(v.strip()) if whole else number if exact else v
    elif t == "choice":
        values["choiceValue"] = v
    return values


table = [{"value": v, "type": t, **typed(v, t)} for v in ANSWERS for t in TYPES]
with open("typed-answers.json", "w") as out:
    json.dump(table, out, indent=1)
# Every value survives a JSON round trip with its type (int stays int).
assert json.loads(json.dumps(table)) == table
