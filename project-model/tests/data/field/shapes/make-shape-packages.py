#!/usr/bin/python3
"""Field packages of the shapes a tablet, a script or a hand edit can give
a manifest, made with Python's json and zipfile (ZIP_STORED, fixed member
times), and Python's reading of each, for the table of shapes that every
road to analysis and Open -> Save package -> Open must read alike.

Each manifest is written as json.dumps(..., indent=2, sort_keys=True,
ensure_ascii=False) writes it, with some values then spliced into the text
as written (number literals json would re-spell, a key twice).

  shape-no-id            an item and a prompt without "id" (the prompt
                         without a text either), beside an item answered.
  shape-number-ids       item ids written as JSON numbers (1, 2), their
                         answers naming them so, and a follow-up.
  shape-duplicate-key    a case holding "quantResponses" twice: json
                         keeps the second list (the last key wins).
  shape-nul              the manifest followed by a NUL byte and more: no
                         JSON text; json refuses it ("Extra data").
  shape-typed-answer     a numeric item answered under "likertValue" (7),
                         and a case whose "metadata" is a text.
  shape-case-texts       a text (a tablet's note that a participant
                         withdrew), 42, null, [] and {} in the cases list.
  shape-two-answers      one item answered twice (3 then 5) and one prompt
                         twice ("First." then "Second.") in one case.
  shape-responses-object "quantResponses" written as an object.
  shape-no-consent       a study without "consentDraft" or "purpose".
  shape-literals         numbers whose text json would change: unknown
                         keys 9007199254740993.0, 1e400, 3.50, 1E5, -0.0;
                         a participant ID 12345678901234567890123 written
                         as a number; a numeric answer 3.50.

  shape-unlisted-twice   answers to an item the instrument does not list
                         (X9 4, then X9 6) beside a listed one.
  shape-answers-no-instrument  no instrument: answers C, N1, N1 (false),
                         the smallest package that grew at every save.
  shape-shared-item-ids  two items of one id, and items 1 and "1": one
                         answer each, written once.
  shape-other-members    members no case names (a recording, a tablet
                         log, an image) and a second member of one name.
  shape-literal-spoof    texts and keys spelling a kept literal's old stand-in
                         ("\u0000literal:7\u0000", {"\u0000literal": "7"})
                         beside a literal 3.50: texts stay texts.
  shape-consent          consents {} , given without a time, given with a
                         time that is no text: nothing is added.
  shape-bom              the manifest after a UTF-8 byte order mark.
  shape-nfd-ids          an item id composed, its answer's decomposed: two ids.
  shape-repeated-details "metadata" twice (object, then text), a detail key
                         twice, answers without instrument of ids 1, 1.0, "1".
  shape-large-manifest   a manifest of 9 MB (spaces inside it) deflated into
                         a few KB: above the former limit, read.
  shape-manifest-limit   a manifest declared as 1 GiB in a deflated member
                         (its sizes patched), more than the reading of a
                         package of its size may take: refused, naming size
                         and limit.

shape-readings.json holds, per package, Python's reading of it: the table
every road to analysis must give (headers, then one row of texts per case
with an answer), or "refused"; and "saved", the manifest Save package must
write for it unchanged ("exportedAt" apart): the text read, or for a key
twice, the one json.loads then json.dumps make of it.

Python's reading (read() below): json.loads with every number kept as its
literal; the columns are the case details (participantID, groupRole,
siteLocation, sessionDate first, then the others as met), one per item with
an id (named by its text, else by its id), one per linked follow-up, one per
prompt with an id; an id is its string, or a number's literal; an answer is
the value under its item's type's key, else the first of likertValue,
numericValue, choiceValue that is not null; later answers of one id replace
earlier ones; only objects among the cases are cases, and only a case with
an answer is a row.

Run from this folder: /usr/bin/python3 make-shape-packages.py
"""
import json
import zipfile

FIXED_TIME = (2026, 3, 2, 10, 0, 0)
EXPORTED = "2026-03-02T10:00:00Z"


def dumps(value):
    return json.dumps(value, indent=2, sort_keys=True, ensure_ascii=False)


def item(id, text, type="likert", follow=""):
    return {"id": id, "itemText": text, "inputType": type, "choices": [], "linkedPrompt": follow,
            "defaultDisposition": "Explains"}


def prompt(id, text):
    return {"id": id, "prompt": text, "defaultDisposition": "Expands"}


def answer(of, likert=None, numeric=None, choice=None, follow=""):
    keys = {k: v for k, v in of.items() if k != "defaultDisposition"}
    return dict(keys, likertValue=likert, numericValue=numeric, choiceValue=choice, linkedResponse=follow,
                disposition=of["defaultDisposition"])


def open_answer(of, text):
    return {"id": of["id"], "prompt": of["prompt"], "response": text, "disposition": of["defaultDisposition"]}


def case(pid, answers=(), open_answers=(), **more):
    return dict({"metadata": {"participantID": pid, "groupRole": "Deckhand", "siteLocation": "North quay",
                              "sessionDate": "2026-03-01"},
                 "consent": {"agreedToParticipate": False, "agreedToRecord": False, "participantInitials": "",
                             "researcherName": ""},
                 "quantResponses": list(answers), "standaloneQual": list(open_answers), "fieldNotes": [],
                 "artifacts": [], "integrationSummary": "", "exemplarQuote": ""}, **more)


STUDY = {"title": "Harbour crews", "purpose": "Why crews stay.", "consentDraft": "Voluntary."}


def manifest(cases, instrument=(), prompts=(), study=STUDY):
    return {"format": "vantrel.vorrafield", "version": 2, "exportedAt": EXPORTED, "study": study,
            "quantInstrument": list(instrument), "qualInstrument": list(prompts), "cases": list(cases)}


TRUST = item("L1", "Trust in the crew", follow="Why that score?")
YEARS = item("N1", "Years at sea", "numeric")
KEEPS = prompt("Q1", "What keeps you on the boats?")
SHAPES = {}

# An item and a prompt without an id.
mood = {k: v for k, v in item("", "Mood today").items() if k != "id"}
blank_prompt = {"prompt": "", "defaultDisposition": "Expands"}
SHAPES["shape-no-id"] = dumps(manifest(
    [case("P001", [answer(TRUST, likert=4, follow="They have my back.")], [open_answer(KEEPS, "The crew.")])],
    instrument=[TRUST, mood], prompts=[KEEPS, blank_prompt]))

# Item ids as numbers.
one = item(1, "Trust in the crew", follow="Why that score?")
two = item(2, "Years at sea", "numeric")
SHAPES["shape-number-ids"] = dumps(manifest(
    [case("P001", [answer(one, likert=4, follow="They have my back."), answer(two, numeric=12)]),
     case("P002", [answer(one, likert=2), answer(two, numeric=3)])],
    instrument=[one, two]))

# "quantResponses" twice in one case: the second list is the one json keeps.
text = dumps(manifest([case("P001", [answer(YEARS, numeric=12)], [open_answer(KEEPS, "The crew.")])],
                      instrument=[YEARS], prompts=[KEEPS]))
first_list = '"quantResponses": ['
at = text.index(first_list)
earlier = dumps([answer(YEARS, numeric=None)]).replace("\n", "\n      ")
SHAPES["shape-duplicate-key"] = text[:at] + '"quantResponses": ' + earlier + ",\n      " + text[at:]

SHAPES["shape-nul"] = dumps(manifest([case("P001", [answer(TRUST, likert=4)])], instrument=[TRUST])) + "\0" + \
    '{"cases": []}'

# A numeric item answered under likertValue; a case whose metadata is a text.
SHAPES["shape-typed-answer"] = dumps(manifest(
    [case("P001", [answer(YEARS, likert=7)]),
     dict(case("", [answer(YEARS, numeric=9)]), metadata="P004")],
    instrument=[YEARS]))

# Texts and other values among the cases.
SHAPES["shape-case-texts"] = dumps(manifest(
    [case("P001", [answer(TRUST, likert=4)]), "P002 withdrew on 2026-03-02", 42, None, [], {},
     case("P003", [answer(TRUST, likert=2)])],
    instrument=[TRUST]))

# One item and one prompt answered twice.
SHAPES["shape-two-answers"] = dumps(manifest(
    [case("P001", [answer(YEARS, numeric=3), answer(YEARS, numeric=5)],
          [open_answer(KEEPS, "First."), open_answer(KEEPS, "Second.")])],
    instrument=[YEARS], prompts=[KEEPS]))

# Responses written as an object.
SHAPES["shape-responses-object"] = dumps(manifest(
    [dict(case("P001", [], [open_answer(KEEPS, "The crew.")]), quantResponses={"N1": 4})],
    instrument=[YEARS], prompts=[KEEPS]))

SHAPES["shape-no-consent"] = dumps(manifest(
    [case("P001", [answer(TRUST, likert=4)])], instrument=[TRUST], study={"title": "Harbour crews"}))

# Number literals json would re-spell, spliced in as written.
LITERALS = {"@big@": "9007199254740993.0", "@huge@": "1e400", "@fifty@": "3.50", "@upper@": "1E5",
            "@zero@": "-0.0", "@pid@": "12345678901234567890123", "@answer@": "3.50"}
literal_case = case("@pid@", [dict(answer(YEARS, numeric="@answer@"), weight="@fifty@")],
                    [open_answer(KEEPS, "The crew.")])
literal_case["metadata"].update(height="@big@", reach="@huge@", trips="@upper@", drift="@zero@")
text = dumps(dict(manifest([literal_case], instrument=[YEARS], prompts=[KEEPS]), scale="@upper@"))
for marker, literal in LITERALS.items():
    text = text.replace('"%s"' % marker, literal)
SHAPES["shape-literals"] = text


# An item the instrument does not list, answered twice.
X9 = {"id": "X9", "itemText": "Boat", "inputType": "likert", "choices": [], "linkedPrompt": "",
      "defaultDisposition": "Explains"}
SHAPES["shape-unlisted-twice"] = dumps(manifest(
    [case("P001", [answer(YEARS, numeric=12), answer(X9, likert=4), answer(X9, likert=6)])], instrument=[YEARS]))

SHAPES["shape-answers-no-instrument"] = dumps(
    {"cases": [{"quantResponses": [{"id": "C"}, {"id": "N1"}, {"id": "N1", "likertValue": False}]}]})

# Items sharing an id; 1 and "1" are one id as written.
boat = item("B1", "Years on this boat", "numeric")
boat_again = item("B1", "Years on this boat (again)", "numeric")
one_text = item("1", "Trust as text")
one_number = item(1, "Trust as number")
SHAPES["shape-shared-item-ids"] = dumps(manifest(
    [case("P001", [answer(boat, numeric=12), answer(one_text, likert=4)])],
    instrument=[boat, boat_again, one_text, one_number]))

SHAPES["shape-other-members"] = dumps(manifest([case("P001", [answer(TRUST, likert=4)])], instrument=[TRUST]))
OTHER_MEMBERS = [("audio/unreferenced.m4a", b"m4a-bytes"), ("logs/tablet.log", b"first log\n"),
                 ("images/photo.png", b"\x89PNG-bytes"), ("logs/tablet.log", b"second log\n")]

STAND_IN = "\u0000literal:7\u0000"
spoof = case("P001", [answer(TRUST, likert=4)], [open_answer(KEEPS, STAND_IN)])
spoof["metadata"].update(weight="@fifty@", note=STAND_IN, marked={"\u0000literal": "7"})
spoof[STAND_IN] = "x"
text = dumps(manifest([spoof], instrument=[TRUST], prompts=[KEEPS]))
SHAPES["shape-literal-spoof"] = text.replace('"@fifty@"', "3.50")

SHAPES["shape-consent"] = dumps(manifest(
    [dict(case("P001", [answer(TRUST, likert=4)]), consent={}),
     dict(case("P002", [answer(TRUST, likert=3)]), consent={"agreedToParticipate": True}),
     dict(case("P003", [answer(TRUST, likert=2)]), consent={"agreedToParticipate": True, "signedAt": 5})],
    instrument=[TRUST]))

SHAPES["shape-bom"] = "\ufeff" + dumps(manifest([case("P001", [answer(TRUST, likert=4)])], instrument=[TRUST]))

composed = item("\u00e9tat", "State")
decomposed = dict(answer(composed, likert=3), id="e\u0301tat")
SHAPES["shape-nfd-ids"] = dumps(manifest([case("P001", [answer(composed, likert=5), decomposed])],
                                         instrument=[composed]))

text = dumps(manifest([{"metadata": "@details@", "quantResponses": [
    {"id": 1, "likertValue": 1}, {"id": "@onepointzero@", "likertValue": 2}, {"id": "1", "likertValue": 3}]},
    {"metadata": {"participantID": "P002", "groupRole": "@groupTwice@"}, "quantResponses": [{"id": "1", "likertValue": 4}]}]))
text = text.replace('"metadata": "@details@"', '"metadata": {"participantID": "P001"},\n      "metadata": "R-17"')
text = text.replace('"@onepointzero@"', "1.0")
SHAPES["shape-repeated-details"] = text.replace('"groupRole": "@groupTwice@"', '"groupRole": "Crew",\n        "groupRole": "Skipper"')

SHAPES["shape-large-manifest"] = dumps(manifest([case("P001", [answer(TRUST, likert=4)])], instrument=[TRUST])) \
    .replace('"cases": [', '"cases": [' + " " * 9_000_000, 1)
SHAPES["shape-manifest-limit"] = SHAPES["shape-other-members"]
DEFLATED = {"shape-large-manifest", "shape-manifest-limit"}
DECLARED = {"shape-manifest-limit": 1 << 30}  # the member's stated size, patched in


# ---------------------------------------------------------------- Python's reading

class Number(str):
    """A JSON number, kept as its literal."""


def cell(value):
    if value is None:
        return ""
    if isinstance(value, bool):
        return "1" if value else "0"
    if isinstance(value, str):
        return str(value)
    return json.dumps(value, separators=(",", ":"), ensure_ascii=False)


def id_of(record):
    """A string id, or a number id's literal (Number is a str)."""
    value = record.get("id") if isinstance(record, dict) else None
    return str(value) if isinstance(value, str) else None


FIXED = ["participantID", "groupRole", "siteLocation", "sessionDate"]
ANSWER_KEYS = {"likert": "likertValue", "numeric": "numericValue", "choice": "choiceValue"}


def read(text):
    root = json.loads(text, parse_float=Number, parse_int=Number)
    cases = root.get("cases") if isinstance(root.get("cases"), list) else []
    details = []
    for c in cases:
        if isinstance(c, dict) and isinstance(c.get("metadata"), dict):
            for key in c["metadata"]:
                if key not in details:
                    details.append(key)
    details = [k for k in FIXED if k in details] + [k for k in details if k not in FIXED]
    items = [i for i in root.get("quantInstrument", []) if isinstance(i, dict) and id_of(i) is not None]
    prompts = [p for p in root.get("qualInstrument", []) if isinstance(p, dict) and id_of(p) is not None]

    def first_answers(key):
        """Without an instrument, the items (prompts) are the answers' ids, in the order first met."""
        met = {}
        for c in cases:
            answers = c.get(key) if isinstance(c, dict) else None
            for a in answers if isinstance(answers, list) else []:
                if id_of(a) is not None and id_of(a) not in met:
                    met[id_of(a)] = a
        return list(met.values())
    items = items or first_answers("quantResponses")
    prompts = prompts or first_answers("standaloneQual")

    def text_of(record, key):
        value = record.get(key)
        return value if isinstance(value, str) and value.strip() else None

    columns = [("detail", k, k) for k in details]
    columns += [("rating", i, text_of(i, "itemText") or id_of(i)) for i in items]
    columns += [("follow", i, i["linkedPrompt"]) for i in items if text_of(i, "linkedPrompt")]
    columns += [("open", p, text_of(p, "prompt") or id_of(p)) for p in prompts]
    rows = []
    for c in cases:
        if not isinstance(c, dict):
            continue
        metadata = c.get("metadata") if isinstance(c.get("metadata"), dict) else {}
        answers, opens = {}, {}
        for a in c.get("quantResponses") if isinstance(c.get("quantResponses"), list) else []:
            if id_of(a) is not None:
                answers[id_of(a)] = a
        for a in c.get("standaloneQual") if isinstance(c.get("standaloneQual"), list) else []:
            if id_of(a) is not None:
                opens[id_of(a)] = a
        row, answered = [], False
        for source, record, name in columns:
            if source == "detail":
                row.append(cell(metadata.get(record)))
                continue
            if source == "open":
                a = opens.get(id_of(record))
                row.append(cell(a.get("response")) if a else "")
            else:
                a = answers.get(id_of(record))
                if not a:
                    row.append("")
                elif source == "follow":
                    row.append(cell(a.get("linkedResponse")))
                else:
                    typed = a.get(ANSWER_KEYS.get(record.get("inputType"), "likertValue"))
                    if typed is None:
                        typed = next((a[k] for k in ANSWER_KEYS.values() if a.get(k) is not None), None)
                    row.append(cell(typed))
            answered = answered or row[-1] != ""
        if answered:
            rows.append(row)
    return {"headers": [name for _, _, name in columns], "rows": rows}


# The packages written in the writer's own form: saved byte for byte as read.
SAVED_AS_READ = {"shape-no-id", "shape-number-ids", "shape-typed-answer", "shape-case-texts", "shape-two-answers",
                 "shape-responses-object", "shape-no-consent", "shape-literals"}
# The notes the project's reading gives where Python's leaves something out.
NOTES = {"shape-typed-answer": ['1 case whose details ("metadata") are no object was read without them: a text, a '
                                'number or a list there is no participant ID (the field studio shows it as P002).'],
         "shape-repeated-details": ['1 case whose details ("metadata") are no object was read without them: a text, '
                                    'a number or a list there is no participant ID (the field studio shows it as P001).']}


def saved_text(data):
    """What Save package writes for a package opened and saved unchanged: the manifest read (a later key of one
    object winning), with the writer's "format", "version" and "exportedAt", in its layout, numbers as written."""
    literals = []

    def number(text):
        literals.append(text)
        return "\u0000@%d@\u0000" % (len(literals) - 1)
    root = json.loads(data, parse_float=number, parse_int=number)
    root.update(format="vantrel.vorrafield", version=2, exportedAt=EXPORTED)
    text = dumps(root)
    for i, literal in enumerate(literals):
        text = text.replace('"\\u0000@%d@\\u0000"' % i, literal)
    return text


def mb(size):
    return "%d.%d MB" % divmod((size * 10 + 500_000) // 1_000_000, 10)


readings = {}
for name, text in SHAPES.items():
    data = text.encode()
    members = OTHER_MEMBERS if name in ("shape-other-members", "shape-manifest-limit") else []
    path = name + ".vorrafield"
    with zipfile.ZipFile(path, "w") as archive:
        info = zipfile.ZipInfo("manifest.json", date_time=FIXED_TIME)
        if name in DEFLATED:
            info.compress_type = zipfile.ZIP_DEFLATED
        archive.writestr(info, data)
        for member, payload in members:
            archive.writestr(zipfile.ZipInfo(member, date_time=FIXED_TIME), payload)
    if name in DECLARED:
        # The manifest's stated size (local header and central directory) patched: no reader should believe it.
        raw = bytearray(open(path, "rb").read())
        for signature, at in ((b"PK\x03\x04", 22), (b"PK\x01\x02", 24)):
            start = raw.index(signature)
            raw[start + at:start + at + 4] = DECLARED[name].to_bytes(4, "little")
        open(path, "wb").write(bytes(raw))
    try:
        with zipfile.ZipFile(path) as archive:
            assert archive.read("manifest.json") == data
            reading = read(data)
        reading["saved"] = saved_text(data)
        assert name not in SAVED_AS_READ or reading["saved"] == text, name
    except (json.JSONDecodeError, zipfile.BadZipFile) as error:
        reading = {"refused": str(error)}
    if name in DECLARED:
        size = DECLARED[name]
        limit = (512 << 20) + 1024 * len(open(path, "rb").read())
        reading = {"refused": "size patched", "sentence": "This field package's manifest.json holds %s, more than "
                   "the %s a package of its size may hold." % (mb(size), mb(limit))}
    if name in NOTES:
        reading["notes"] = NOTES[name]
    if members:
        reading["members"] = [[member, payload.decode("latin-1")] for member, payload in members]
    readings[name] = reading

assert "refused" in readings["shape-nul"]
assert readings["shape-duplicate-key"]["rows"] == [["P001", "Deckhand", "North quay", "2026-03-01", "12",
                                                    "The crew."]]
with open("shape-readings.json", "w") as out:
    out.write(dumps(readings) + "\n")
