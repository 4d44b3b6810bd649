#!/usr/bin/env python3
"""Seeds of the field studio's own packages for field_archive_fuzz (and
field_package_fuzz, which shares the corpus): the application's manifest with
media in every folder, stored and deflated; a manifest of wrongly typed
values; one nested past the JSON depth limit; a media entry that inflates far
beyond its size. Run from this folder: /usr/bin/python3 make_field_archive_seeds.py"""

import json
import os
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
FIELD = os.path.join(HERE, "corpus", "field_package")

AUDIO = {"fileName": "q1.m4a", "durationMs": 1500,
         "markers": [{"id": "M1", "atMs": 10, "createdAt": "2026-01-01T00:00:00Z", "label": "start", "linkedItemId": "I1"}]}
MANIFEST = {
    "format": "vantrel.vorrafield", "version": 2, "exportedAt": "2026-01-01T00:00:00Z",
    "study": {"title": "Harbour study", "purpose": "Why crews stay.", "consentDraft": "Voluntary."},
    "quantInstrument": [
        {"id": "I1", "itemText": "Trust", "inputType": "likert", "choices": [], "linkedPrompt": "Q1", "defaultDisposition": "Explains"},
        {"id": "I2", "itemText": "Hours", "inputType": "numeric", "choices": [], "linkedPrompt": "", "defaultDisposition": "Expands"},
        {"id": "I3", "itemText": "Role", "inputType": "choice", "choices": ["Lead", "Crew"], "linkedPrompt": "", "defaultDisposition": "Explains"}],
    "qualInstrument": [{"id": "Q1", "prompt": "Why?", "defaultDisposition": "Expands"}],
    "cases": [{
        "metadata": {"participantID": "P001", "groupRole": "Crew", "siteLocation": "North", "sessionDate": "1/2/26"},
        "consent": {"agreedToParticipate": True, "agreedToRecord": True, "participantInitials": "AB",
                    "researcherName": "Rivera", "signedAt": "2026-01-01T00:00:00Z"},
        "quantResponses": [
            {"id": "I1", "itemText": "Trust", "inputType": "likert", "choices": [], "linkedPrompt": "Q1", "linkedResponse": "Good team",
             "disposition": "Explains", "likertValue": 4, "numericValue": None, "choiceValue": None, "audioAttachment": AUDIO},
            {"id": "I2", "itemText": "Hours", "inputType": "numeric", "choices": [], "linkedPrompt": "", "linkedResponse": "",
             "disposition": "Expands", "likertValue": None, "numericValue": 3.5, "choiceValue": None},
            {"id": "I3", "itemText": "Role", "inputType": "choice", "choices": ["Lead", "Crew"], "linkedPrompt": "", "linkedResponse": "",
             "disposition": "Explains", "likertValue": None, "numericValue": None, "choiceValue": "Lead"}],
        "standaloneQual": [{"id": "Q1", "prompt": "Why?", "response": "Because.", "disposition": "Expands",
                            "audioAttachment": dict(AUDIO, fileName="open.m4a")}],
        "fieldNotes": [{"id": "N1", "title": "Field note", "body": "Met at the harbour", "createdAt": "2026-01-01T00:00:00Z",
                        "drawingFileName": "sketch.png", "audioAttachment": dict(AUDIO, fileName="note.m4a")}],
        "artifacts": [{"id": "A1", "title": "Photo", "kind": "Image", "note": "", "fileName": "photo.jpg"}],
        "integrationSummary": "", "exemplarQuote": "Good team"}],
}
MEDIA = [("audio/q1.m4a", b"\x00\x01audio"), ("audio/open.m4a", b"open"), ("audio/note.m4a", b"note"),
         ("pencil-notes/sketch.png", b"\x89PNG"), ("artifacts/photo.jpg", b"\xff\xd8\xff"), ("media/loose.txt", b"x")]


def write(name, manifest_bytes, media, compression=zipfile.ZIP_STORED):
    with zipfile.ZipFile(os.path.join(FIELD, name), "w", compression) as archive:
        archive.writestr("manifest.json", manifest_bytes)
        for entry, data in media:
            archive.writestr(entry, data)


pretty = json.dumps(MANIFEST, indent=2, sort_keys=True).encode()
write("studio_workspace.vorrafield", pretty, MEDIA)
write("studio_workspace_deflated.vorrafield", pretty, MEDIA, zipfile.ZIP_DEFLATED)

mistyped = {"study": [], "quantInstrument": {"id": "I1"}, "qualInstrument": [1, {"id": 2}, {"prompt": None}],
            "cases": ["text", 3, {"metadata": [], "consent": "yes", "quantResponses": [{"id": 1}, {"id": "I1", "likertValue": [1]}],
                                  "fieldNotes": [None, {"audioAttachment": {"fileName": "../x.m4a", "markers": [{"atMs": "1"}]}}],
                                  "artifacts": {"fileName": "a"}}]}
write("mistyped_manifest.vorrafield", json.dumps(mistyped).encode(), [("audio/x.m4a", b"x")])

deep = "[" * 300 + "]" * 300
write("deep_manifest.vorrafield", ('{"cases": ' + deep + "}").encode(), [])

bomb = {"cases": [{"artifacts": [{"fileName": "zeros.bin"}]}]}
with zipfile.ZipFile(os.path.join(FIELD, "media_bomb.vorrafield"), "w", zipfile.ZIP_DEFLATED, compresslevel=9) as archive:
    archive.writestr("manifest.json", json.dumps(bomb))
    archive.writestr("artifacts/zeros.bin", bytes(16 << 20))
