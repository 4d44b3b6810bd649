#!/usr/bin/python3
"""Field packages as other ZIP writers make them, for the readers' tests.
Made with Python's zipfile and Info-ZIP's zip (Debian: python3, zip, unzip).

  python-streamed.vorrafield   zipfile, ZIP_STORED, written to an unseekable
                               stream as streaming writers (tablet apps) do:
                               CRC and sizes 0 in the local headers, the real
                               ones in data descriptors after the data.
  zip-fd.vorrafield            `zip -fd -D -X`: the same study, members
                               deflated, data descriptors forced.
  python-dot-member.vorrafield zipfile, ZIP_STORED: beside two artifacts a
                               member named "artifacts/.", no file name.
  python-damaged-media.vorrafield     zipfile, ZIP_STORED, then one byte of
                               the photo artifacts/P001.png changed: its
                               CRC-32 no longer matches (`unzip -t` says so).
  python-damaged-manifest.vorrafield  the same with one byte of the manifest
                               changed (a space inside the JSON).

The study: one case whose recording "take-1.m4a" is in audio/, whose drawing
"P001.png" is in pencil-notes/ and whose photo artifact is also named
"P001.png", in artifacts/: two media files with one bare name.

Run from this folder: /usr/bin/python3 make-tool-packages.py
"""
import io
import json
import os
import subprocess
import tempfile
import zipfile

MANIFEST = json.dumps({
    "format": "vantrel.vorrafield",
    "version": 2,
    "exportedAt": "2026-03-04T05:06:07Z",
    "study": {"title": "Harbour crews", "purpose": "Why crews stay.", "consentDraft": "Voluntary."},
    "quantInstrument": [{"id": "I1", "itemText": "Trust in the crew", "inputType": "likert", "choices": [],
                         "linkedPrompt": "", "defaultDisposition": "Explains"}],
    "qualInstrument": [],
    "cases": [{
        "metadata": {"participantID": "P001", "groupRole": "Crew", "siteLocation": "North", "sessionDate": "3/4/26"},
        "consent": {"agreedToParticipate": True, "agreedToRecord": True, "participantInitials": "AB",
                    "researcherName": "Rivera"},
        "quantResponses": [{"id": "I1", "likertValue": 4, "numericValue": None, "choiceValue": None,
                            "audioAttachment": {"fileName": "take-1.m4a", "durationMs": 1200, "markers": []}}],
        "standaloneQual": [],
        "fieldNotes": [{"id": "N1", "body": "Drawn at the quay.", "drawingFileName": "P001.png"}],
        "artifacts": [{"id": "A1", "title": "Quay photo", "kind": "Image", "note": "", "fileName": "P001.png"}],
        "integrationSummary": "",
        "exemplarQuote": "",
    }],
}, indent=2, sort_keys=True).encode()

MEDIA = [
    ("audio/take-1.m4a", b"\x00\x00\x00\x18ftypM4A " + bytes(range(256)) * 4),
    ("pencil-notes/P001.png", b"\x89PNG\r\n\x1a\n" + b"drawing of the quay " * 40),
    ("artifacts/P001.png", b"\x89PNG\r\n\x1a\n" + b"photo of the quay " * 50),
]
ENTRIES = [("manifest.json", MANIFEST)] + MEDIA
FIXED_TIME = (2026, 3, 4, 5, 6, 8)


class Unseekable(io.RawIOBase):
    def __init__(self):
        self.buffer = bytearray()

    def writable(self):
        return True

    def write(self, data):
        self.buffer += data
        return len(data)


def write(target, entries, compression=zipfile.ZIP_STORED):
    with zipfile.ZipFile(target, "w") as archive:
        for name, data in entries:
            info = zipfile.ZipInfo(name, date_time=FIXED_TIME)
            info.compress_type = compression
            archive.writestr(info, data)


def check(path, entries):
    with zipfile.ZipFile(path) as archive:
        assert archive.testzip() is None, path
        assert [(i.filename, archive.read(i)) for i in archive.infolist()] == entries, path


def damaged(source, target, inside, replacement):
    data = bytearray(open(source, "rb").read())
    at = data.index(inside)
    data[at:at + len(replacement)] = replacement
    with open(target, "wb") as out:
        out.write(data)
    result = subprocess.run(["unzip", "-tq", target], capture_output=True)
    assert result.returncode != 0, target


stream = Unseekable()
write(stream, ENTRIES)
with open("python-streamed.vorrafield", "wb") as out:
    out.write(stream.buffer)
check("python-streamed.vorrafield", ENTRIES)
with zipfile.ZipFile("python-streamed.vorrafield") as archive:
    assert all(i.flag_bits & 0x08 for i in archive.infolist())

with tempfile.TemporaryDirectory() as folder:
    for name, data in ENTRIES:
        os.makedirs(os.path.join(folder, os.path.dirname(name)), exist_ok=True)
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)
        os.utime(os.path.join(folder, name), (1772600768, 1772600768))
    target = os.path.abspath("zip-fd.vorrafield")
    if os.path.exists(target):
        os.remove(target)
    subprocess.run(["zip", "-q", "-fd", "-D", "-X", target] + [name for name, _ in ENTRIES], cwd=folder, check=True)
check("zip-fd.vorrafield", ENTRIES)
with zipfile.ZipFile("zip-fd.vorrafield") as archive:
    assert all(i.flag_bits & 0x08 and i.compress_type == zipfile.ZIP_DEFLATED for i in archive.infolist())

DOT_ENTRIES = [("manifest.json", MANIFEST), ("artifacts/first.png", b"\x89PNG first"), ("artifacts/.", b"dot"),
               ("artifacts/P001.png", MEDIA[2][1])]
write("python-dot-member.vorrafield", DOT_ENTRIES)
check("python-dot-member.vorrafield", DOT_ENTRIES)

write("plain.tmp", ENTRIES)
damaged("plain.tmp", "python-damaged-media.vorrafield", b"photo of the quay ", b"Photo")
damaged("plain.tmp", "python-damaged-manifest.vorrafield", b'"Harbour crews"', b'"Harbour_crews"')
os.remove("plain.tmp")
