#!/usr/bin/env python3
"""Writes the field package fixtures (".vorrafield": ZIP archives holding
"manifest.json") with Python's zipfile. Run from this folder:
    python3 make_packages.py
The manifest texts are written by hand (not json.dumps) so that key order and
number spellings (4.0, 1e15) stay exactly as shown."""

import json
import random
import zipfile

FIXED_TIME = (2024, 5, 1, 12, 0, 0)


def write(name, entries, compression=zipfile.ZIP_STORED):
    with zipfile.ZipFile(name, "w", compression=compression) as archive:
        for entry_name, text in entries:
            info = zipfile.ZipInfo(entry_name, date_time=FIXED_TIME)
            info.compress_type = compression
            archive.writestr(info, text)


# Two cases, three likert items, as the field workspace saves a study; the
# second case carries a fifth metadata key ("cohort"), listed first.
WORKSPACE = """{
  "format": "vantrel.vorrafield",
  "version": 2,
  "study": {"title": "Rural clinics 2024", "purpose": "p"},
  "quantInstrument": [
    {"id": "q1", "itemText": "I feel heard", "type": "likert"},
    {"id": "q2", "itemText": "Wait was short", "type": "likert"},
    {"id": "q3", "itemText": "Would return", "type": "likert"}
  ],
  "cases": [
    {"metadata": {"sessionDate": "2024-05-01", "participantID": "P001", "groupRole": "nurse", "siteLocation": "North"},
     "quantResponses": [{"id": "q1", "likertValue": 4}, {"id": "q2", "likertValue": 2.0}, {"id": "q3", "likertValue": 5}]},
    {"metadata": {"cohort": "B", "participantID": "P002", "groupRole": "doctor", "siteLocation": "South", "sessionDate": "2024-05-02"},
     "quantResponses": [{"id": "q3", "likertValue": 1}, {"id": "q1", "likertValue": 3}]}
  ],
  "prompts": [{"id": "o1", "prompt": "Tell me"}]
}"""

# No instrument: the item columns come from the answers; answer precedence.
ANSWERS_ONLY = """{
  "cases": [
    {"metadata": {"participantID": "A"},
     "quantResponses": [
       {"id": "n1", "itemText": "Visits", "likertValue": null, "numericValue": 2.5, "choiceValue": "x"},
       {"id": "c1", "itemText": "", "choiceValue": true},
       {"likertValue": 9},
       {"id": "z1", "likertValue": null, "numericValue": null, "choiceValue": null}]},
    {"metadata": {"participantID": "B", "score": 1e15},
     "quantResponses": [
       {"id": "n1", "itemText": "Later text", "numericValue": -3},
       {"id": "n1", "numericValue": 4.0},
       {"id": "new", "choiceValue": [1, 2]}]}
  ]
}"""

NO_CASES = """{"format": "Vantrel.VorraField", "study": {"title": "Empty"},
  "quantInstrument": [{"id": "q1", "itemText": "Only item"}], "cases": []}"""

REPEATED_ITEM = """{"format": "vantrel.vorrafield",
  "quantInstrument": [{"id": "q1", "itemText": "First"}, {"itemText": "no id"}, {"id": "q1", "itemText": "Second"}],
  "cases": [{"quantResponses": [{"id": "q1", "likertValue": 2}]}]}"""

# Whole numbers past 2^53: identifiers and answers a double would round.
LARGE_NUMBERS = """{"format": "vantrel.vorrafield",
  "quantInstrument": [{"id": "q1", "itemText": "Count"}],
  "cases": [
    {"metadata": {"participantID": 9007199254740993, "groupRole": "a"},
     "quantResponses": [{"id": "q1", "numericValue": 123456789012345678901}]},
    {"metadata": {"participantID": -9223372036854775807, "groupRole": "b"},
     "quantResponses": [{"id": "q1", "numericValue": 2.5e20}]}
  ]}"""

write("workspace.vorrafield", [("manifest.json", WORKSPACE), ("audio/P001-q1.m4a", b"\x00\x01audio")])
write("answers_only.vorrafield", [("manifest.json", ANSWERS_ONLY)], zipfile.ZIP_DEFLATED)
write("large_numbers.vorrafield", [("manifest.json", LARGE_NUMBERS)])
write("no_cases.vorrafield", [("manifest.json", NO_CASES)])
write("repeated_item.vorrafield", [("media/a.png", b"\x89PNG"), ("manifest.json", REPEATED_ITEM)], zipfile.ZIP_DEFLATED)
write("foreign_manifest.vorrafield", [("manifest.json", '{"format": "other.package", "version": 2}')])
write("array_manifest.vorrafield", [("manifest.json", '[{"cases": []}]')])
write("no_manifest.vorrafield", [("Manifest.json", '{"cases": []}')])

# A manifest that says it inflates to 1 GiB (its stated sizes patched in
# the local header and the central directory) in a package of a few hundred
# bytes: more than the reading of a package of that size may take (512 MiB
# and 1,024 bytes a byte of the package), so no reader reads it.
with zipfile.ZipFile("manifest_bomb.vorrafield", "w", compression=zipfile.ZIP_DEFLATED, compresslevel=9) as archive:
    info = zipfile.ZipInfo("manifest.json", date_time=FIXED_TIME)
    info.compress_type = zipfile.ZIP_DEFLATED
    archive.writestr(info, '{"format": "vorrafield", "cases": [' + "{}," * 1000 + "{}]}")
raw = bytearray(open("manifest_bomb.vorrafield", "rb").read())
for signature, at in ((b"PK\x03\x04", 22), (b"PK\x01\x02", 24)):
    start = raw.index(signature)
    raw[start + at:start + at + 4] = (1 << 30).to_bytes(4, "little")
open("manifest_bomb.vorrafield", "wb").write(bytes(raw))

# A manifest of 100,000 empty cases (300 KB of JSON) deflated into 1 KB: far
# within the text a package of its size may inflate to, but its reading
# would take some 800 MB (a case's record, even empty, some 6 KB), so no
# reader reads it.
write("dense_manifest.vorrafield",
      [("manifest.json", '{"format": "vorrafield", "cases": [' + "{}," * 99_999 + "{}]}")], zipfile.ZIP_DEFLATED)

# A tablet's sparse study at a thousandth of the one reported (20,000 cases,
# 309 MB of manifest in 3.96 MB; bench/field-packages/field_package_memory.py
# "reported-study"): 20 cases of 60 items, every response written with its
# ten keys, one in ten answered, on one line and with an indent of one,
# deflated at zlib's default level. Its text is more than a package of its
# size might once inflate its manifest to (256 MiB and eight times the
# package, at a thousandth), while its reading keeps within the budget at a
# thousandth: every road reads it.
STEMS = ["The staff at this clinic listened to what I'd said.", "I trust the people who run this service.",
         "I would come back here for my next visit."]


def tablet_study(cases, rnd):
    items = [{"id": "Q%d" % i, "itemText": "%s (item %d)" % (STEMS[i % 3], i + 1), "inputType": "likert",
              "choices": [], "linkedPrompt": "", "defaultDisposition": "Explains"} for i in range(60)]
    return {"format": "vantrel.vorrafield", "version": 2, "quantInstrument": items, "cases": [
        {"metadata": {"participantID": "Site A-P%05d" % c, "groupRole": "", "siteLocation": "", "sessionDate": ""},
         "quantResponses": [
             {"id": i["id"], "itemText": i["itemText"], "inputType": "likert", "choices": [], "linkedPrompt": "",
              "linkedResponse": "", "disposition": "Explains",
              "likertValue": rnd.randint(1, 5) if rnd.random() < 0.1 else None, "numericValue": None,
              "choiceValue": None} for i in items]} for c in range(cases)]}


for name, indent in (("sparse_study.vorrafield", None), ("sparse_study_indented.vorrafield", 1)):
    with zipfile.ZipFile(name, "w") as archive:
        info = zipfile.ZipInfo("manifest.json", date_time=FIXED_TIME)
        info.compress_type = zipfile.ZIP_DEFLATED
        archive.writestr(info, json.dumps(tablet_study(20, random.Random(5)), indent=indent))
