#!/usr/bin/env python3
"""Writes python_written.json: a small stored dataset written by Python's own
json module (sorted keys, two-space indent, UTF-8 kept), so DatasetJSONTests can
check that our reader takes what Python writes and that our writer produces the
same bytes for the same values (Python reads our output as the same object).

Run from this folder:  python3 make_python_written.py
"""
import json

markers = ["#n/a", "(blank)", "-", "--", ".", "blank", "missing", "n.a.", "n/a",
           "na", "nan", "nil", "no response", "not answered", "not applicable",
           "not available", "null"]

dataset = {
    "name": "Umfrage René \u20ac.csv",
    "headers": ["id", "score", "Kommentar \"frei\""],
    "rows": [
        ["1", "4.5", "très bien\nzweite Zeile"],
        ["2", "NA", "tab\there \\ back"],
        ["3", "inf"],
    ],
    "variables": [
        {
            "id": "0F8FAD5B-D9CB-469F-A165-70867728950E",
            "name": "score",
            "label": "Score (1\u20135) \U0001F600",
            "inferredType": "psychometric_item",
            "assignedType": "outcome",
            "assignedConstruct": "Wellbeing",
            "scaleRange": {"maximum": 5.0, "minimum": 1e-07},
            "includeInReliability": False,
            "includeInDescriptives": True,
            "missingCount": 1,
            "nonMissingCount": 2,
            "uniqueCount": 2,
            "numericSummary": {"minimum": 4.5, "maximum": "Infinity", "mean": "Infinity"},
            "sampleValues": ["4.5", "inf"],
            "warnings": [],
        },
        {
            "id": "7C9E6679-7425-40DE-944B-E07FC1F90AE7",
            "name": "Kommentar \"frei\"",
            "inferredType": "text_response",
            "assignedType": "text_response",
            "scaleRange": {},
            "includeInReliability": False,
            "includeInDescriptives": True,
            "missingCount": 1,
            "nonMissingCount": 2,
            "uniqueCount": 2,
            "sampleValues": ["très bien\nzweite Zeile", "tab\there \\ back"],
            "warnings": ["Long free text: 0.1 of cells \u2264 1e-07 or 1e+300."],
        },
    ],
    "importMetadata": {
        "sourceKind": "xlsx",
        "worksheetName": "Blatt 1",
        "expectedColumnCount": 3,
        "rowCount": 3,
        "columnCount": 3,
        "totalCellCount": 9,
        "missingCellCount": 2,
        "nonMissingCellCount": 7,
        "missingValueMarkers": markers,
        "observedMissingMarkers": {"(blank)": 1, "na": 1},
        "rowSummaries": [
            {"dataRowIndex": 1, "sourceRowNumber": 2, "missingCount": 0, "nonMissingCount": 3,
             "originalColumnCount": 3, "normalizedColumnCount": 3, "extraFieldCount": 0, "paddedFieldCount": 0},
            {"dataRowIndex": 2, "sourceRowNumber": 3, "missingCount": 1, "nonMissingCount": 2,
             "originalColumnCount": 3, "normalizedColumnCount": 3, "extraFieldCount": 0, "paddedFieldCount": 0},
            {"dataRowIndex": 3, "sourceRowNumber": 5, "missingCount": 1, "nonMissingCount": 2,
             "originalColumnCount": 2, "normalizedColumnCount": 3, "extraFieldCount": 0, "paddedFieldCount": 1},
        ],
        "columnSummaries": [
            {"columnIndex": 2, "header": "score", "missingCount": 1, "nonMissingCount": 2,
             "uniqueNonMissingCount": 2, "numericCount": 2, "textCount": 0,
             "observedMissingMarkers": {"na": 1}, "sampleValues": ["4.5", "inf"],
             "numericSummary": {"minimum": 0.1, "maximum": 1e300, "mean": -0.0}},
            {"columnIndex": 3, "header": "Kommentar \"frei\"", "missingCount": 1, "nonMissingCount": 2,
             "uniqueNonMissingCount": 2, "numericCount": 0, "textCount": 2,
             "observedMissingMarkers": {"(blank)": 1}, "sampleValues": []},
        ],
        "issues": [
            {"severity": "warning", "kind": "rowColumnMismatch",
             "message": "Row 5 has 1 fewer field(s) than the header; missing cells were padded as blank.",
             "sourceRowNumber": 5, "expectedColumnCount": 3, "actualColumnCount": 2},
            {"severity": "error", "kind": "duplicateHeader",
             "message": "Duplicate header x at column 3 was renamed x 2.",
             "columnIndex": 3, "header": "x 2"},
        ],
    },
}

with open("python_written.json", "w", encoding="utf-8") as f:
    json.dump(dataset, f, indent=2, sort_keys=True, ensure_ascii=False)
