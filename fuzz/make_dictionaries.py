#!/usr/bin/env python3
"""Writes the libFuzzer dictionaries fuzz/<name>.dict that scripts/fuzz-smoke
hands to each target: the tokens of its format, so that mutations reach past
signatures and tags. The JSON formats also get every key found in their seed
corpus (fuzz/corpus/<name>/). Run from the repository root:
    python3 fuzz/make_dictionaries.py"""

import json
import os

HERE = os.path.dirname(os.path.abspath(__file__))

JSON_TOKENS = ["{", "}", "[", "]", ":", ",", '""', "null", "true", "false", "-0.5", "1e15", "1e308", "\\u0000",
               "\\ud800", "NaN", "Infinity", "-Infinity"]

ZIP_TOKENS = ["PK\x03\x04", "PK\x01\x02", "PK\x05\x06", "PK\x07\x08", "\x08\x00", "\x00\x00\x00\x00",
              "\xff\xff\xff\xff", "\xff\xff", "\x14\x00"]

TOKENS = {
    "csv_parser": ['"', '""', ",", ";", "\t", "\n", "\r\n", "\r", "\xef\xbb\xbf", "\xff\xfe", "\xfe\xff", "NA",
                   "n/a", "-99", " ", "\xc2\x85", "\xe2\x80\xa8", "\xcc\x81", "\xe2\x80\x8d", "1e5", "3,5"],
    "xlsx": ZIP_TOKENS + [
        "xl/workbook.xml", "xl/_rels/workbook.xml.rels", "xl/sharedStrings.xml", "xl/worksheets/sheet1.xml",
        "<workbook>", "<sheets>", '<sheet name="', '" sheetId="1" r:id="', '"/>', "<Relationships>",
        '<Relationship Id="', '" Target="', "/xl/", "../", "<sst>", "<si>", "</si>", "<t>", "</t>",
        "<worksheet>", "<sheetData>", '<row r="', "</row>", '<c r="', '" t="s"', '" t="b"', '" t="inlineStr"',
        '" t="str"', "<v>", "</v>", "<is>", "</is>", "<f>", "XFD", "$B$3", "&amp;", "<![CDATA[", "<?xml ?>",
        "Codebook"],
    "zip": ZIP_TOKENS + ["manifest.json", "../", "/", "./", "//"],
    "sem_syntax": ["=~", "~~", "~", "+", "*", "#", ";", "`", "\r\n", "\xe2\x80\xa8", "\xc2\x85", "0.5*", "1e-3*",
                   "\xcc\x81", "x1", "f"],
    "field_package": ZIP_TOKENS + ["manifest.json"],
    "spss": ["$FL2", "$FL3", "\x02\x00\x00\x00", "\x03\x00\x00\x00", "\x04\x00\x00\x00", "\x06\x00\x00\x00",
             "\x07\x00\x00\x00", "\xe7\x03\x00\x00", "\xff\xff\xff\xff", "\x0d\x00\x00\x00", "\x0e\x00\x00\x00",
             "\x14\x00\x00\x00", "\x00\x00\x00\x00\x00\x00\x59\x40", "\xff\xff\xff\xff\xff\xff\xef\xff",
             "\xfc", "\xfd", "\xfe", "UTF-8", "windows-1252", "=", "\x00\x09", "        "],
    "stata": ["<stata_dta>", "</stata_dta>", "<header>", "</header>", "<release>117</release>",
              "<release>118</release>", "<release>119</release>", "<byteorder>LSF</byteorder>",
              "<byteorder>MSF</byteorder>", "<K>", "</K>", "<N>", "</N>", "<label>", "</label>", "<timestamp>",
              "</timestamp>", "<map>", "</map>", "<variable_types>", "</variable_types>", "<varnames>",
              "</varnames>", "<sortlist>", "<formats>", "<value_label_names>", "</value_label_names>",
              "<variable_labels>", "</variable_labels>", "<characteristics>", "<data>", "</data>", "<strls>",
              "</strls>", "GSO", "\x82", "\x81", "<value_labels>", "</value_labels>", "<lbl>", "</lbl>",
              "\xfa\xff", "\xf9\xff", "\xf8\xff", "\xf7\xff", "\xf6\xff", "\x00\x80", "\xff\xff\xff\x7f"],
    "survey_package": ["Vantrel", "app", "project", "title", "data", "roles", "columns", "name", "header",
                       "label", "values", "headers", "rows", "source_path"],
    "field_package_json": ["vorrafield", "format", "version", "study", "title", "quantInstrument", "id",
                           "itemText", "cases", "metadata", "participantID", "groupRole", "siteLocation",
                           "sessionDate", "quantResponses", "likertValue", "numericValue", "choiceValue"],
}


def corpus_keys(name):
    keys = set()

    def walk(value):
        if isinstance(value, dict):
            for key, child in value.items():
                keys.add(key)
                walk(child)
        elif isinstance(value, list):
            for child in value:
                walk(child)

    folder = os.path.join(HERE, "corpus", name)
    for file in sorted(os.listdir(folder)):
        try:
            with open(os.path.join(folder, file), encoding="utf-8") as f:
                walk(json.load(f))
        except (ValueError, UnicodeDecodeError):
            pass  # damaged seeds
    return sorted(keys)


# Tokens are byte strings written as text of code points below 256.
def escaped(token):
    out = ""
    for byte in token.encode("latin-1"):
        out += chr(byte) if 32 <= byte < 127 and chr(byte) not in '"\\' else "\\x%02X" % byte
    return '"' + out + '"'


def write(name, tokens):
    unique = list(dict.fromkeys(tokens))
    with open(os.path.join(HERE, name + ".dict"), "w", encoding="ascii") as f:
        f.write("# Written by make_dictionaries.py.\n")
        for token in unique:
            f.write(escaped(token) + "\n")


def quoted_keys(keys):
    return [('"%s"' % key).encode("utf-8").decode("latin-1") for key in keys]


for name in ["csv_parser", "xlsx", "zip", "spss", "stata", "sem_syntax"]:
    write(name, TOKENS[name])
write("survey_package", JSON_TOKENS + quoted_keys(TOKENS["survey_package"]))
write("field_package", TOKENS["field_package"] + JSON_TOKENS + quoted_keys(TOKENS["field_package_json"]))
for name in ["dataset_json", "qual_workspace", "integration_workspace", "field_draft", "project_manifest", "project_archive"]:
    write(name, JSON_TOKENS + quoted_keys(corpus_keys(name)))
