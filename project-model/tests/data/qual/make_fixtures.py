#!/usr/bin/python3
# Writes python-dump.json: a workspace with awkward text (non-ASCII, control
# characters, quotes, backslashes), an excerpt present and absent, an empty
# selected variable, format version 7, the largest row index, a dangling code
# id and member checks, laid out by Python's json module (two-space indent,
# sorted keys, UTF-8 kept). The encoder must reproduce these bytes exactly.
#
#   cd project-model/tests/data/qual && /usr/bin/python3 make_fixtures.py
import json

A = "5F1C2A9E-7B3D-4E8A-9C6F-1D2E3F4A5B6C"
B = "0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9"
GONE = "FFFFFFFF-0000-4000-8000-000000000001"
T = "B2E4D6F8-1A3C-4E5B-8D7F-9A1B2C3D4E5F"

workspace = {
    "formatVersion": 7,
    "selectedVariableName": "",
    "codes": [
        {"id": A, "name": "Workload", "definition": "Mentions of \"time\" pressure\n\tand C:\\paths", "createdAt": "2025-03-05T14:30:00Z"},
        {"id": B, "name": "Müller – “Zeitdruck” 😀", "definition": "", "createdAt": "1999-12-31T23:59:59Z"},
    ],
    "themes": [
        {"id": T, "name": "Pressure", "memo": "ctrl \u0001\u001f end", "codeIDs": [A, GONE], "createdAt": "2025-03-05T14:33:45Z"},
    ],
    "applications": [
        {"id": "C3A5E7B9-2D4F-4B6A-9E8C-1F2A3B4C5D6E", "response": {"rowIndex": 0, "variableName": "Q5"},
         "codeID": A, "memo": "", "createdAt": "2025-03-05T14:31:10Z"},
        {"id": "C3A5E7B9-2D4F-4B6A-9E8C-1F2A3B4C5D6F", "response": {"rowIndex": 9223372036854775807, "variableName": "a|b"},
         "codeID": GONE, "excerpt": "", "memo": "kept", "createdAt": "2025-03-05T14:31:11Z"},
        {"id": "C3A5E7B9-2D4F-4B6A-9E8C-1F2A3B4C5D70", "response": {"rowIndex": 12, "variableName": "Q5"},
         "codeID": B, "excerpt": "never enough time", "memo": "", "createdAt": "2025-03-05T14:31:12Z"},
    ],
    "quotes": [
        {"id": "D4B6F8A1-3E5C-4D7B-8A9F-2C1E3D5B7A9F", "response": {"rowIndex": 0, "variableName": "Q5"},
         "text": "There is never enough time.", "codeIDs": [A, B], "themeIDs": [T], "memo": "", "createdAt": "2025-03-05T14:35:20Z"},
        {"id": "D4B6F8A1-3E5C-4D7B-8A9F-2C1E3D5B7AA0", "response": {"rowIndex": 3, "variableName": "Q6"},
         "text": "", "codeIDs": [], "themeIDs": [], "memo": "", "createdAt": "2025-03-05T14:35:21Z"},
    ],
    "trustworthiness": {
        "reflexivityNotes": "I worked at the site.",
        "limitationsNotes": "Only one site was sampled.",
        "negativeCaseNotes": "",
        "memberChecks": [
            {"id": "E5C7A9B2-4F6D-4E8C-9B1A-3D2F4E6A8C1B", "date": "Mar 5, 2025", "finding": "Workload shapes every answer",
             "outcome": "Confirmed", "feedback": ""},
            {"id": "E5C7A9B2-4F6D-4E8C-9B1A-3D2F4E6A8C1C", "date": "   ", "finding": "Time", "outcome": "Mixed",
             "feedback": "Partly."},
        ],
    },
    "updatedAt": "2025-03-05T14:40:02Z",
}

with open("python-dump.json", "w", encoding="utf-8") as f:
    f.write(json.dumps(workspace, indent=2, sort_keys=True, ensure_ascii=False))
