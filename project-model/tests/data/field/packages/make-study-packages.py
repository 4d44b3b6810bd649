#!/usr/bin/python3
"""Field packages as a tablet writes them, made with Python's json and zipfile
(ZIP_STORED, fixed member times), for the field studio's tests.

  python-study.vorrafield      three cases of a study with a linked Likert
                               item (answers 4, 1, 5), a numeric item and two
                               open prompts; answers, follow-ups and case
                               details of several paragraphs with tabs; every
                               case with two field notes (title, recorded
                               time, a drawing in one, a recording in the
                               other) and a consent signed at a recorded time;
                               one artifact names "site-plan.pdf", which the
                               archive lacks.
  python-numbers.vorrafield    participant IDs written as JSON numbers (1001,
                               1002) and numeric answers past 2^53 and past
                               the 64-bit range (9007199254740993,
                               123456789012345678901), as Python's json
                               writes integers: their exact digits.
  python-no-cases.vorrafield   an instrument and "cases": [].
  python-long-decimals.vorrafield  numeric answers that a double does not
                               hold (9007199254740993.0,
                               123456789012345678901.5), beyond its range
                               (1e400, -1E+400) or below it (1e-400), and
                               0.1, spliced into json's text as written;
                               Python's json reads each (Decimal: the same
                               digits; float: 1e400 as inf).
  python-phantom.vorrafield    a blank case (details only, nothing
                               answered), a text among the cases, a case
                               that answered and one with only an open answer.
  python-kept.vorrafield       what a tablet writes beyond what the studio
                               reads: keys of its own at every level (a
                               case detail "age": 34, the device, a witness
                               to the consent, an answer's confidence, an
                               audio codec, a marker's colour...), a numeric
                               item answered under "likertValue" (7), open
                               answers of three spaces, a group role written
                               as a number, texts with spaces around them, a
                               file named with its folder, an answer to an
                               item the instrument no longer lists, and no
                               "sessionDate" in any case; every key of the
                               format present otherwise, so that a package
                               written back as read has this manifest.
  python-duplicate-members.vorrafield  two members both named
                               "artifacts/plan.pdf" with different bytes, one
                               for each of the case's two artifacts named
                               "plan.pdf" (zipfile warns and writes both).

Run from this folder: /usr/bin/python3 make-study-packages.py
"""
import decimal
import json
import warnings
import zipfile

FIXED_TIME = (2026, 2, 3, 9, 30, 0)

STUDY = {"title": "Harbour crews", "purpose": "Why crews stay.", "consentDraft": "Voluntary."}
LIKERT = {"id": "L1", "itemText": "Trust in the crew", "inputType": "likert", "choices": [],
          "linkedPrompt": "Why that score?", "defaultDisposition": "Explains"}
NUMERIC = {"id": "N1", "itemText": "Years at sea", "inputType": "numeric", "choices": [],
           "linkedPrompt": "", "defaultDisposition": "Explains"}
PROMPTS = [{"id": "Q1", "prompt": "What keeps you on the boats?", "defaultDisposition": "Expands"},
           {"id": "Q2", "prompt": "What would make you leave?", "defaultDisposition": "Expands"}]


def response(item, **values):
    """A response object as the format has it: the item's keys, its answer and follow-up."""
    keys = {k: v for k, v in item.items() if k != "defaultDisposition"}
    return dict(keys, disposition=item["defaultDisposition"], **values)


def open_answer(prompt, text):
    return {"id": prompt["id"], "prompt": prompt["prompt"], "response": text, "disposition": prompt["defaultDisposition"]}


def case(number, likert, years, keeps, leave, follow, group):
    pid = "P%03d" % number
    return {
        "metadata": {"participantID": pid, "groupRole": group, "siteLocation": "North quay",
                     "sessionDate": "2026-02-0%d" % number},
        "consent": {"agreedToParticipate": True, "agreedToRecord": True, "participantInitials": "C%d" % number,
                    "researcherName": "Rivera", "signedAt": "2026-02-0%dT08:1%d:00Z" % (number, number)},
        "quantResponses": [
            response(LIKERT, likertValue=likert, numericValue=None, choiceValue=None, linkedResponse=follow),
            response(NUMERIC, likertValue=None, numericValue=years, choiceValue=None, linkedResponse=""),
        ],
        "standaloneQual": [open_answer(PROMPTS[0], keeps), open_answer(PROMPTS[1], leave)],
        "fieldNotes": [
            {"id": "%s-N1" % pid, "title": "Arrival", "body": "Rain on the quay.\nWind from the west.",
             "createdAt": "2026-02-0%dT08:0%d:00Z" % (number, number), "drawingFileName": "%s-quay.png" % pid},
            {"id": "%s-N2" % pid, "title": "Departure", "body": "Left at dusk.\n\n\tNets still out.",
             "createdAt": "2026-02-0%dT17:4%d:00Z" % (number, number),
             "audioAttachment": {"fileName": "%s-memo.m4a" % pid, "durationMs": 4000 + number, "markers": []}},
        ],
        "artifacts": ([{"id": "A1", "title": "Site plan", "kind": "Document", "note": "From the harbour office.",
                        "fileName": "site-plan.pdf"}] if number == 1 else []),
        "integrationSummary": "Trust follows the skipper.\nSee both notes.",
        "exemplarQuote": "\"We stay for each other.\"",
    }


CASES = [
    case(1, 4, 12, "The crew.\n\nMy father fished here\tbefore me.", "Nothing\nreally.", "They have\nmy back.",
         "Deckhand"),
    case(2, 1, 3, "The pay, for now.", "Another winter like the last.\n\nOr a better job.", "Too many new faces.",
         "Deckhand"),
    case(3, 5, 25.5, "Everything.\tAll of it.", "Only my knees.", "Thirty years\n\ntogether.", "Skipper"),
]


def manifest(cases, instrument=(LIKERT, NUMERIC), prompts=PROMPTS):
    return json.dumps({"format": "vantrel.vorrafield", "version": 2, "exportedAt": "2026-02-03T09:30:00Z",
                       "study": STUDY, "quantInstrument": list(instrument), "qualInstrument": list(prompts),
                       "cases": cases}, indent=2, sort_keys=True).encode()


def write(target, entries):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")  # the duplicate member name is the point of one package
        with zipfile.ZipFile(target, "w") as archive:
            for name, data in entries:
                info = zipfile.ZipInfo(name, date_time=FIXED_TIME)
                info.compress_type = zipfile.ZIP_STORED
                archive.writestr(info, data)
    with zipfile.ZipFile(target) as archive:
        assert archive.testzip() is None, target
        assert [(i.filename, archive.read(i)) for i in archive.infolist()] == entries, target


study_media = []
for number in (1, 2, 3):
    pid = "P%03d" % number
    study_media.append(("pencil-notes/%s-quay.png" % pid, b"\x89PNG\r\n\x1a\n" + ("drawing %s " % pid).encode() * 30))
    study_media.append(("audio/%s-memo.m4a" % pid, b"\x00\x00\x00\x18ftypM4A " + bytes([number]) * 600))
write("python-study.vorrafield", [("manifest.json", manifest(CASES))] + study_media)

numbers = []
for pid, years, likert in ((1001, 9007199254740993, 4), (1002, 123456789012345678901, 1), ("P003", 3.5, 5)):
    numbers.append({
        "metadata": {"participantID": pid, "groupRole": "Deckhand", "siteLocation": "North quay",
                     "sessionDate": "2026-02-03"},
        "consent": {"agreedToParticipate": False, "agreedToRecord": False, "participantInitials": "",
                    "researcherName": ""},
        "quantResponses": [response(LIKERT, likertValue=likert, numericValue=None, choiceValue=None,
                                    linkedResponse=""),
                           response(NUMERIC, likertValue=None, numericValue=years, choiceValue=None,
                                    linkedResponse="")],
        "standaloneQual": [], "fieldNotes": [], "artifacts": [], "integrationSummary": "", "exemplarQuote": ""})
numbers_manifest = manifest(numbers, prompts=())
assert b"9007199254740993" in numbers_manifest and b"123456789012345678901" in numbers_manifest
assert b'"participantID": 1001' in numbers_manifest
write("python-numbers.vorrafield", [("manifest.json", numbers_manifest)])

write("python-no-cases.vorrafield", [("manifest.json", manifest([]))])

plans = dict(CASES[1], artifacts=[
    {"id": "A1", "title": "Site plan", "kind": "Document", "note": "", "fileName": "plan.pdf"},
    {"id": "A2", "title": "Revised plan", "kind": "Document", "note": "", "fileName": "plan.pdf"}],
    fieldNotes=[])
write("python-duplicate-members.vorrafield",
      [("manifest.json", manifest([plans])), ("artifacts/plan.pdf", b"%PDF-1.4 first plan"),
       ("artifacts/plan.pdf", b"%PDF-1.4 revised plan, longer")])

# Numbers spliced into json's text as written: json writes floats by repr,
# which would round them first.
DECIMALS = ["9007199254740993.0", "123456789012345678901.5", "1e400", "-1E+400", "1e-400", "0.1"]
decimal_cases = []
for number, literal in enumerate(DECIMALS, start=1):
    decimal_cases.append({
        "metadata": {"participantID": "P%03d" % number, "groupRole": "Deckhand", "siteLocation": "North quay",
                     "sessionDate": "2026-02-03"},
        "quantResponses": [response(NUMERIC, likertValue=None, numericValue="@%d@" % number, choiceValue=None,
                                    linkedResponse="")],
        "standaloneQual": [], "fieldNotes": [], "artifacts": [], "integrationSummary": "", "exemplarQuote": ""})
decimals_manifest = manifest(decimal_cases, instrument=(NUMERIC,), prompts=()).decode()
for number, literal in enumerate(DECIMALS, start=1):
    decimals_manifest = decimals_manifest.replace('"@%d@"' % number, literal)
read_exactly = json.loads(decimals_manifest, parse_float=decimal.Decimal)
assert [c["quantResponses"][0]["numericValue"] for c in read_exactly["cases"]] == [decimal.Decimal(d) for d in DECIMALS]
assert json.loads(decimals_manifest)["cases"][2]["quantResponses"][0]["numericValue"] == float("inf")
write("python-long-decimals.vorrafield", [("manifest.json", decimals_manifest.encode())])

blank = {"metadata": {"participantID": "P001", "groupRole": "", "siteLocation": "", "sessionDate": "2026-02-03"},
         "consent": {"agreedToParticipate": False, "agreedToRecord": False, "participantInitials": "",
                     "researcherName": ""},
         "quantResponses": [response(LIKERT, likertValue=None, numericValue=None, choiceValue=None, linkedResponse=""),
                            response(NUMERIC, likertValue=None, numericValue=None, choiceValue=None,
                                     linkedResponse="")],
         "standaloneQual": [open_answer(PROMPTS[0], ""), open_answer(PROMPTS[1], "")],
         "fieldNotes": [], "artifacts": [], "integrationSummary": "", "exemplarQuote": ""}
open_only = dict(blank, metadata=dict(blank["metadata"], participantID="P004"),
                 standaloneQual=[open_answer(PROMPTS[0], ""), open_answer(PROMPTS[1], "Only if the boat goes.")])
answered = dict(CASES[1], fieldNotes=[], artifacts=[])
write("python-phantom.vorrafield", [("manifest.json", manifest([blank, "not a case", answered, open_only]))])

# What a tablet keeps beyond the studio's records (see the docstring).
SCALE = dict(LIKERT, scaleAnchors=["never", "always"])
kept_instrument = (SCALE, NUMERIC)


def kept_case(pid, details, answers, keeps, leave, follow=" They have my back. ", **more):
    likert, years = answers
    return dict({
        "metadata": dict({"participantID": pid, "groupRole": "Deckhand", "siteLocation": "North quay"}, **details),
        "consent": {"agreedToParticipate": True, "agreedToRecord": False, "participantInitials": "KA",
                    "researcherName": "Rivera", "signedAt": "2026-02-01T08:00:00Z", "witness": "Lee"},
        "quantResponses": [response(SCALE, likertValue=likert, numericValue=None, choiceValue=None,
                                    linkedResponse=follow, confidence=0.8),
                           dict(response(NUMERIC, likertValue=years, numericValue=None, choiceValue=None,
                                         linkedResponse=""))],
        "standaloneQual": [open_answer(PROMPTS[0], keeps), dict(open_answer(PROMPTS[1], leave), transcribedBy="auto")],
        "fieldNotes": [], "artifacts": [], "integrationSummary": "", "exemplarQuote": ""}, **more)


kept_cases = [
    kept_case("  K001 ", {"groupRole": 7, "age": 34, "cohort": "A"}, (4, 7), "   ", "Nothing.",
              interviewer="Ana",
              fieldNotes=[{"id": "K001-N1", "title": "Arrival", "body": "Rain.", "createdAt": "2026-02-01T08:05:00Z",
                           "weather": "rain"}],
              artifacts=[{"id": "A1", "title": "Quay", "kind": "Image", "note": "", "fileName": "photos/quay.jpg",
                          "checksum": "9f2c"}]),
    kept_case("K002", {"age": 51}, (None, None), "   ", "", follow=""),  # three spaces its only answer
    kept_case("K003", {}, (2, 12), "The sea.", "Bad knees."),
]
kept_cases[2]["standaloneQual"][1]["audioAttachment"] = {
    "fileName": "K003-leave.m4a", "durationMs": 2500, "codec": "aac",
    "markers": [{"id": "M1", "atMs": 900, "createdAt": "2026-02-01T09:00:00Z", "label": "knees", "color": "red"}]}
kept_cases[2]["quantResponses"].append({"id": "X9", "itemText": "An item no longer asked", "inputType": "likert",
                                        "likertValue": 2, "numericValue": None, "choiceValue": None})
kept_manifest = json.loads(manifest(kept_cases, instrument=kept_instrument))
kept_manifest["device"] = {"model": "iPad", "app": "2.3"}
kept_manifest["study"] = dict(STUDY, protocol="v2")
assert all("sessionDate" not in c["metadata"] for c in kept_manifest["cases"])
write("python-kept.vorrafield",
      [("manifest.json", json.dumps(kept_manifest, indent=2, sort_keys=True).encode()),
       ("artifacts/quay.jpg", b"\xff\xd8\xff\xe0 quay photo"), ("audio/K003-leave.m4a", b"\x00\x00\x00\x18ftypM4A knees")])

