#!/usr/bin/env python3
"""Writes the stored-form fixtures of the AI suggestion tests with Python's json
module: pretty-printed (indent 2), sorted keys, UTF-8, no final line break.

    python3 make_fixtures.py
"""
import json

suggestions = [
    {
        "id": "6F1C2B8E-3A4D-4E5F-9A0B-1C2D3E4F5A6B",
        "response": {"rowIndex": 4, "variableName": "Q7_open"},
        "suggestedCodeIDs": ["0A6E0C1D-2B3C-4D5E-8F90-A1B2C3D4E5F6"],
        "proposedCodeNames": [],
        "confidence": 0.75,
        "rationale": "Local assist matched terms: budget, money, worries.",
        "semanticHint": "This response may reflect \u201cBudget pressure\u201d based on overlapping language. Confirm before accepting.",
        "source": "local",
        "status": "pending",
        "createdAt": "2026-03-14T09:26:53Z",
    },
    {
        "id": "B7E3D2C1-0F9E-4D8C-A7B6-C5D4E3F2A1B0",
        "response": {"rowIndex": 12, "variableName": "Why | did you leave?"},
        "suggestedCodeIDs": ["0A6E0C1D-2B3C-4D5E-8F90-A1B2C3D4E5F6", "11111111-2222-4333-8444-555555555555"],
        "proposedCodeNames": ["Peer support", "Caf\u00e9 culture"],
        "confidence": 0.6133333333333333,
        "rationale": "Mentions colleagues and the \u201cback office\u201d.",
        "semanticHint": "",
        "source": "cloud",
        "status": "accepted",
        "createdAt": "2025-12-31T23:59:59Z",
    },
    {
        "id": "00000000-0000-4000-8000-000000000001",
        "response": {"rowIndex": 0, "variableName": ""},
        "suggestedCodeIDs": [],
        "proposedCodeNames": [],
        "confidence": 0.0,
        "rationale": "",
        "semanticHint": "",
        "source": "local",
        "status": "dismissed",
        "createdAt": "2001-01-01T00:00:00Z",
    },
]

settings = {"assistEnabled": True, "preferCloudWhenAvailable": False}


def write(name, value):
    with open(name, "w", encoding="utf-8") as f:
        f.write(json.dumps(value, indent=2, sort_keys=True, ensure_ascii=False))


write("ai-suggestions.json", suggestions)
write("ai-settings.json", settings)
