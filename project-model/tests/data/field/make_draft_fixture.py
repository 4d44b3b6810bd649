#!/usr/bin/env python3
"""Writes draft.json, a field-study draft with every member present, and prints
the reference values the tests freeze. Base64 from Python's base64 module, the
time base from datetime. Run: python3 make_draft_fixture.py"""
import base64
import datetime
import json
import pathlib

utc = datetime.timezone.utc
reference = datetime.datetime(2001, 1, 1, tzinfo=utc)
updated = datetime.datetime(2026, 12, 12, 17, 30, 0, 250000, tzinfo=utc)
updated_seconds = (updated - reference).total_seconds()

media = [
    ("clip.m4a", bytes([0x00, 0xFF, 0x10])),
    ("empty.bin", b""),
    ("all-bytes.bin", bytes(range(256))),
]

marker_full = {"id": "M1", "atMs": 1500, "label": "laughs", "createdAt": "2026-12-01T10:00:00Z",
               "linkedItemId": "I1", "linkedNoteId": "N1"}
marker_bare = {"id": "M2", "atMs": 0, "createdAt": "yesterday"}
audio = {"fileName": "clip.m4a", "durationMs": 61000, "markers": [marker_full, marker_bare]}

draft = {
    "formatVersion": 1,
    "study": {"title": "Caf\u00e9 workers", "purpose": "Why they stay.", "consent": "Voluntary.",
              "onDeviceTranscriptionOnly": False},
    "instrument": [
        {"id": "I1", "label": "Satisfaction", "type": "likert", "follow": "Why?", "disposition": "Explains",
         "choices": []},
        {"id": "I2", "label": "Shift", "type": "choice", "follow": "", "disposition": "Expands",
         "choices": ["Early", "Late", "\u65e9\u756a"]},
    ],
    "prompts": [{"id": "Q1", "prompt": "Describe a good day.", "disposition": "Illustrates"}],
    "cases": [
        {"id": "P001", "group": "Baristas", "site": "North", "date": "12/1/26",
         "consent": {"participate": True, "record": True, "initials": "AB", "researcher": "R. Ng"},
         "fieldNote": "Calm.", "exemplarQuote": "\u201cI like it.\u201d", "integration": "Fits.",
         "artifacts": [
             {"id": "A1", "title": "Roster", "kind": "photo", "note": "", "fileName": "all-bytes.bin"},
             {"id": "A2", "title": "Menu", "kind": "paper", "note": "kept"},
         ],
         "ratings": {
             "I1": {"value": "4", "follow": "Good team.", "disposition": "Explains", "audioAttachment": audio},
             "I2": {"value": "Late", "follow": "", "disposition": "Expands"},
         },
         "openResponses": {"Q1": "Quiet mornings."},
         "standaloneQualAudioAttachments": {"Q1": audio},
         "fieldNoteID": "N1", "fieldNoteDrawingFileName": "empty.bin", "fieldNoteAudioAttachment": audio},
        {"id": "P002", "group": "", "site": "", "date": "", "consent":
            {"participate": False, "record": False, "initials": "", "researcher": ""},
         "fieldNote": "", "exemplarQuote": "", "integration": "", "artifacts": [], "ratings": {},
         "openResponses": {}, "standaloneQualAudioAttachments": {}},
    ],
    "activeCaseIndex": 0,
    "updatedAt": updated_seconds,
    "mediaFiles": [{"fileName": name, "data": base64.b64encode(data).decode("ascii")} for name, data in media],
}

here = pathlib.Path(__file__).parent
(here / "draft.json").write_text(json.dumps(draft, ensure_ascii=False, separators=(",", ":")), encoding="utf-8")
print("updatedAt seconds:", repr(updated_seconds))
for name, data in media:
    print(name, base64.b64encode(data).decode("ascii"))
for sample in [b"", b"f", b"fo", b"foo", b"foob", b"fooba", b"foobar"]:
    print(sample, base64.b64encode(sample).decode("ascii"))
for when in [reference, updated, datetime.datetime(1999, 12, 31, 23, 59, 59, 500000, tzinfo=utc),
             datetime.datetime(2100, 3, 1, 0, 0, 0, 1, tzinfo=utc)]:
    print(when.isoformat(), repr((when - reference).total_seconds()))
