#!/usr/bin/python3
"""The differential run of every road that reads a field package, by hand (not in CI).

  field_package_differential.py ROADS CHECKS OUTDIR [COUNT [SEED]]

ROADS: the field_package_roads executable (build/bench/field_package_roads); CHECKS: the folder of the random
package generator and Python's reading (make_packages.py, python_reading.py). Makes COUNT packages (12,000) with
SEED (91) into OUTDIR, runs every road on each, and counts the packages where any two disagree:

  * refusal: Python refuses <=> the tablet import, Open package and the bridge refuse, with one sentence;
  * table: the tablet import's headers and cells are Python's (ids compared as written: IDS=written);
  * roads: the tablet import, Open -> Continue to analysis, Open -> Save package -> the tablet import, and
    Open -> Save package -> Open -> Continue give the same rows;
  * saved: Python reads the saved package as it read the package (headers, rows, what it left out), and its
    manifest is the manifest read, "format", "version" and "exportedAt" apart;
  * again: Save package -> Open -> Save package writes the first save byte for byte.
  * members: every member of the package but its manifest is in the package saved, under the name Python's zipfile
    reads (names stored in the PC code page without the UTF-8 flag, as older zip tools write them, read as cp437),
    its UTF-8 flag as it was, with its bytes.
  * restart: Open -> a restart (the study kept as the draft, read back in a new state), twice -> Save package
    writes Open -> Save package byte for byte.
  * edited: the researcher's edits, chosen at random here from what Python reads (an answer typed for an item of
    any inputType spelling, an open answer, a case's group, the text of a first note, an answer's recording replaced
    by a new file named in another script), made after Open, then a restart, then Save package: its manifest is the
    manifest Save package writes without them with exactly those edits applied (by this script's reading of the
    format), and the new recording is a member of its own under "audio/", its name declared UTF-8 (bit 11), with
    its bytes; the same edits saved without the restart write the same bytes ("editedRestart").

The extra packages made here also hold sparse studies (every response of the instrument written, most of them
null, as a tablet writes them) and a log of small entries beside the cases. Each package's processor time and peak
memory over all its roads are reported: the slowest and the largest.

Where the project reads on purpose otherwise than python_reading.py, the comparison says so: a list or object in a
cell is compared as JSON with its keys in order (the project writes them sorted, Python in the order read) and its
numbers as written (Python's reading quotes them); the keys of one object in their sorted order (see
_sorted_loads); NaN and Infinity, which Python's json takes and JSON has not, are
refused ("pythonOnly").
"""
import json, os, subprocess, sys

roads_binary, checks, out = sys.argv[1], sys.argv[2], sys.argv[3]
count = int(sys.argv[4]) if len(sys.argv) > 4 else 12000
seed = int(sys.argv[5]) if len(sys.argv) > 5 else 91
sys.path.insert(0, checks)
import python_reading  # noqa: E402

# On purpose: the keys of one object are read in their sorted order (code points, as UTF-8 bytes sort), not in the
# order written. Save package writes every object with its keys sorted, as json.dumps(sort_keys=True) does, so the
# order written does not survive a save; reading it would give a package other columns once saved. A repeated key
# still takes its last value. Columns still come in the order first met across the cases.
def _sorted_loads(data):
    return json.loads(data, parse_float=python_reading.Lit, parse_int=python_reading.Lit,
                      parse_constant=python_reading._const, object_pairs_hook=lambda pairs: dict(sorted(dict(pairs).items())))


python_reading.loads = _sorted_loads

listing = os.path.join(out, "list.txt")
if not os.path.exists(listing) or len(open(listing).read().split()) != count:
    subprocess.run(["/usr/bin/python3", os.path.join(checks, "make_packages.py"), out, str(count), str(seed)], check=True)


def canonical(cell):
    """A cell holding a list or object as JSON with sorted keys and numbers as their text; any other as it is."""
    if cell[:1] in ("[", "{"):
        try:
            value = json.loads(cell, parse_float=str, parse_int=str, parse_constant=str)
            return json.dumps(value, sort_keys=True, ensure_ascii=False, separators=(",", ":"))
        except ValueError:
            pass
    return cell


def rows(table):
    return [[canonical(c) for c in row] for row in table]


def content(manifest_text):
    value = python_reading.loads(manifest_text)
    if isinstance(value, dict):
        for key in ("format", "version", "exportedAt"):
            value.pop(key, None)
    return value


def make_extra_packages(folder, count, rnd):
    """Packages of the shapes the generator does not write, made here with Python's json and zipfile: notes titled
    and not yet written (an empty body, or none), notes without an id or a time, recordings and drawings under
    names in other scripts (members whose names zipfile declares UTF-8), numbers past 2^63, items of other
    inputType spellings. Returns their paths."""
    import zipfile
    os.makedirs(folder, exist_ok=True)
    names = ["Zo\u00eb-memo.m4a", "\u9c7c-\u00e9t\u00e9.m4a", "plain.m4a", "\u0645\u0630\u0643\u0631\u0629.m4a",
             "R\u00e9sum\u00e9-\u00c7a.m4a", "\u00a2\u00df\u2591.m4a"]

    class CodePageInfo(zipfile.ZipInfo):
        """A member named as older zip tools name it: its name in code page 437, the UTF-8 flag not set."""
        def _encodeFilenameFlags(self):
            return self.filename.encode("cp437"), self.flag_bits & ~0x800

    def cp437(name):
        try:
            name.encode("cp437")
            return True
        except UnicodeEncodeError:
            return False
    paths = []
    for n in range(count):
        files = {}
        def recording(rnd=rnd):
            name = rnd.choice(names)
            files["audio/" + name] = ("take of " + name).encode()
            audio = {"fileName": name}
            if rnd.random() < 0.7: audio["durationMs"] = rnd.choice([1200, 18446744073709551615, 9223372036854775808, 2.5])
            if rnd.random() < 0.6: audio["markers"] = [{"id": "M1", "atMs": rnd.choice([5, 9223372036854775808]),
                                                        "createdAt": "2026-03-01T08:00:00Z"}]
            return audio
        def note(rnd=rnd):
            d = {}
            if rnd.random() < 0.7: d["title"] = rnd.choice(["Harbour visit", "", "Second visit"])
            if rnd.random() < 0.5: d["body"] = rnd.choice(["", "Nets mended.", "  "])
            if rnd.random() < 0.5: d["id"] = rnd.choice(["FN1", 7, None])
            if rnd.random() < 0.5: d["createdAt"] = rnd.choice(["2026-03-01T08:00:00Z", 1700000000])
            if rnd.random() < 0.3:
                name = rnd.choice(names).replace(".m4a", ".png")
                files["pencil-notes/" + name] = b"png " + name.encode()
                d["drawingFileName"] = name
            if rnd.random() < 0.2: d["audioAttachment"] = recording()
            if rnd.random() < 0.2: d["left"] = True
            return d
        types = ["likert", "Likert", "scale", "", "numeric", " Numeric", "choice", "text"]
        items = [{"id": "I%d" % i, "itemText": "Item %d" % i, "inputType": rnd.choice(types)} for i in range(rnd.randint(1, 3))]
        cases = []
        for k in range(rnd.randint(1, 3)):
            answers = []
            for item in items:
                if rnd.random() < 0.8:
                    a = {"id": item["id"], rnd.choice(["likertValue", "numericValue", "choiceValue"]): rnd.choice([4, "4", 12.5, "Sea"])}
                    if rnd.random() < 0.3: a["audioAttachment"] = recording()
                    answers.append(a)
            case = {"metadata": {"participantID": "P%03d" % (k + 1)}, "quantResponses": answers}
            if rnd.random() < 0.8: case["fieldNotes"] = [note() for _ in range(rnd.randint(1, 3))]
            if rnd.random() < 0.3:
                artifact = {"title": "Map"} if rnd.random() < 0.5 else {}
                name = rnd.choice(names).replace(".m4a", ".pdf")
                files["artifacts/" + name] = b"%PDF " + name.encode()
                artifact["fileName"] = name
                case["artifacts"] = [artifact]
            cases.append(case)
        if rnd.random() < 0.2:
            # A sparse study: every response written, most null, with the item's own keys.
            for case in cases:
                given = {a["id"] for a in case["quantResponses"]}
                case["quantResponses"] += [
                    {"id": i["id"], "itemText": i["itemText"], "inputType": i["inputType"], "choices": [],
                     "linkedPrompt": "", "linkedResponse": "", "disposition": "Explains", "likertValue": None,
                     "numericValue": None, "choiceValue": None} for i in items if i["id"] not in given]
        manifest = {"format": "vantrel.vorrafield", "version": 2, "study": {"title": "Harbour"},
                    "quantInstrument": items, "cases": cases}
        if rnd.random() < 0.2:
            manifest["log"] = [{"at": 1700000000 + k, "event": "tap"} for k in range(rnd.randint(1, 400))]
        if rnd.random() < 0.3:
            files["media/R\u00e9sum\u00e9 \u00a2.txt"] = b"no case refers to it"
        path = os.path.join(folder, "x%05d.vorrafield" % n)
        with zipfile.ZipFile(path, "w") as z:
            z.writestr("manifest.json", json.dumps(manifest, ensure_ascii=False, indent=1))
            for name, data in files.items():
                # Half the names another script allows are stored in code page 437.
                info = CodePageInfo(name) if cp437(name) and rnd.random() < 0.5 else zipfile.ZipInfo(name)
                z.writestr(info, data)
        paths.append(path)
    return paths


def is_text(v):
    return isinstance(v, str) and not isinstance(v, python_reading.Lit)


def id_text(v):
    """An id as written: a text or a number's literal; None for anything else."""
    return str(v) if isinstance(v, str) else None


def answer_kind(item_type):
    """The value key an answer to an item of this type is written under."""
    if item_type in ("likert", "numeric", "choice"):
        return item_type
    folded = item_type.strip().lower()
    return folded if folded in ("numeric", "choice") else "likert"


def read_value(answer, item_type):
    """The answer's text as the studio reads it: under its type's key, else the first given."""
    keys = ["likertValue", "numericValue", "choiceValue"]
    if item_type in ("likert", "numeric", "choice"):
        keys.insert(0, item_type + "Value")
    value = next((answer[k] for k in keys if answer.get(k) is not None), None)
    if value is None: return ""
    if isinstance(value, str): return str(value)
    if isinstance(value, bool): return "1" if value else "0"
    return json.dumps(value, ensure_ascii=False, separators=(",", ":"))


def answer_values(value, item_type):
    kind = answer_kind(item_type)
    whole = value.lstrip("+-").isdigit() and -2**63 <= int(value) < 2**63
    if kind == "likert":
        typed = python_reading.Lit(str(int(value))) if whole else value
    elif kind == "numeric":
        typed = python_reading.Lit(str(int(value))) if whole else python_reading.Lit(value) if value == "12.5" else value
    else:
        typed = value
    values = {"likertValue": None, "numericValue": None, "choiceValue": None}
    values[kind + "Value"] = typed
    return values


def first_of_their_ids(records):
    """(id, record) of the objects with a text id that are the first of their id (as written)."""
    seen, first = set(), []
    for record in records if isinstance(records, list) else []:
        if not isinstance(record, dict) or id_text(record.get("id")) is None:
            continue
        key = id_text(record["id"])
        if key not in seen and is_text(record["id"]):
            first.append((key, record))
        seen.add(key)
    return first


def last_answer(answers, key):
    found = [a for a in answers if isinstance(a, dict) and id_text(a.get("id")) == key] if isinstance(answers, list) else []
    return found[-1] if found else None


def choose_edits(manifest, rnd, n):
    """Edits the studio makes, each on a record Python sees the studio hold; at most one new recording."""
    if not isinstance(manifest, dict):
        return []
    cases = manifest.get("cases")
    cases = [c for c in cases if isinstance(c, dict)] if isinstance(cases, list) else []
    items = first_of_their_ids(manifest.get("quantInstrument"))
    prompts = first_of_their_ids(manifest.get("qualInstrument"))
    edits, recorded = [], False
    for k, case in enumerate(cases):
        for key, item in items:
            if last_answer(case.get("quantResponses"), key) is None:
                continue
            if rnd.random() < 0.5:
                edits.append({"kind": "rating", "case": k, "id": key, "value": rnd.choice(["2", "5", "12.5", "Sea"])})
            if not recorded and rnd.random() < 0.2:
                recorded = True
                edits.append({"kind": "recording", "case": k, "id": key, "name": "Zo\u00eb-%d \u9c7c.m4a" % n,
                              "bytes": "recording %d" % n})
        for key, prompt in prompts:
            if last_answer(case.get("standaloneQual"), key) is not None and rnd.random() < 0.5:
                edits.append({"kind": "open", "case": k, "id": key, "value": "Edited answer"})
        if isinstance(case.get("metadata"), dict) and rnd.random() < 0.4:
            edits.append({"kind": "group", "case": k, "value": "Edited group"})
        notes = case.get("fieldNotes")
        if isinstance(notes, list) and any(isinstance(x, dict) for x in notes) and rnd.random() < 0.6:
            edits.append({"kind": "note", "case": k, "value": "Edited note"})
    return edits


def with_edits(manifest, edits):
    """The manifest Save package writes with the edits applied, by the format's rules."""
    cases = [c for c in manifest["cases"] if isinstance(c, dict)]
    types = {}
    for key, item in first_of_their_ids(manifest.get("quantInstrument")):
        types[key] = item.get("inputType") if is_text(item.get("inputType")) else "likert"
    for edit in edits:
        case = cases[edit["case"]]
        if edit["kind"] == "rating":
            answer = last_answer(case["quantResponses"], edit["id"])
            # The answer typed as it was read is no change: the answer goes back as it was.
            if read_value(answer, types[edit["id"]]) != edit["value"]:
                answer.update(answer_values(edit["value"], types[edit["id"]]))
        elif edit["kind"] == "recording":
            last_answer(case["quantResponses"], edit["id"])["audioAttachment"] = {
                "durationMs": python_reading.Lit("0"), "fileName": edit["name"], "markers": []}
        elif edit["kind"] == "open":
            last_answer(case["standaloneQual"], edit["id"])["response"] = edit["value"]
        elif edit["kind"] == "group":
            case["metadata"]["groupRole"] = edit["value"]
        elif edit["kind"] == "note":
            next(x for x in case["fieldNotes"] if isinstance(x, dict))["body"] = edit["value"]
    return manifest


def read_manifest_of(path):
    import zipfile
    with open(path, "rb") as package_file:
        return zipfile.ZipFile(package_file).read("manifest.json")


# The generated packages, then the extra shapes (one for every ten), every road run on each.
edit_rnd = __import__("random").Random(seed)
all_paths = open(listing).read().split() + make_extra_packages(os.path.join(out, "extra"), max(1, count // 10), edit_rnd)
roads_listing = os.path.join(out, "roads.txt")
with open(roads_listing, "w") as roads_file:
    roads_file.write("\n".join(all_paths) + "\n")

# The edits of each package, chosen from Python's reading of it (none for a package it refuses).
all_edits = []
for n, path in enumerate(all_paths):
    try:
        chosen = choose_edits(python_reading.loads(read_manifest_of(path)), edit_rnd, n)
    except Exception:  # a package Python refuses
        chosen = []
    all_edits.append(chosen)
edits_listing = os.path.join(out, "edits.txt")
with open(edits_listing, "w") as edits_file:
    for chosen in all_edits:
        edits_file.write(json.dumps(chosen, ensure_ascii=False) + "\n")

counts = {k: 0 for k in ("packages", "refusal", "sentence", "table", "roads", "saved", "savedContent", "again",
                         "pythonOnly", "restart", "edited", "editedRestart", "editedMembers", "members", "edits")}
slowest, largest = (0.0, ""), (0, "")


def members(package):
    """Python's reading of a package's members but its manifest: (name, UTF-8 flag) -> bytes."""
    import zipfile
    z = zipfile.ZipFile(package)
    return {(i.filename, bool(i.flag_bits & 0x800)): z.read(i) for i in z.infolist() if i.filename != "manifest.json"}
examples = {}
place_of = {p: n for n, p in enumerate(all_paths)}
process = subprocess.Popen([roads_binary, roads_listing, edits_listing], stdout=subprocess.PIPE, text=True)
for line in process.stdout:
    got = json.loads(line)
    path = got["path"]
    counts["packages"] += 1
    slowest = max(slowest, (got.get("seconds", 0.0), os.path.basename(path)))
    largest = max(largest, (got.get("peakKB", 0), os.path.basename(path)))
    python = python_reading.read_package(path, "written")
    faults = []
    if "pythonOnly" in python:
        counts["pythonOnly"] += 1
        python = {"refused": python["pythonOnly"]}
    refusals = {road: got[road].get("refused") for road in ("table", "tablet", "continue", "bridge")}
    if "refused" in python:
        if any(r is None for r in refusals.values()):
            faults.append("refusal")
        elif len(set(refusals.values())) != 1:
            faults.append("sentence")
    elif any(r is not None for r in refusals.values()):
        faults.append("refusal")
    else:
        table = got["table"]
        if table["headers"] != python["headers"] or rows(table["rows"]) != rows(python["rows"]):
            faults.append("table")
        datasets = [got[road] for road in ("tablet", "continue", "savedTablet", "savedContinue")]
        shapes = [rows(d["rows"]) if "rows" in d else d for d in datasets]
        empty_python = not python["rows"]
        if any(s != shapes[0] for s in shapes) or (not empty_python and shapes[0] != rows(python["rows"])):
            faults.append("roads")
        saved = python_reading.read_bytes(got["savedManifest"].encode(), "written")
        for r in (saved, python):
            r.pop("noCases", None)
        if rows(saved.get("rows", [])) != rows(python["rows"]) or saved.get("headers") != python["headers"] or \
                saved.get("leftOut") != python["leftOut"]:
            faults.append("saved")
        with open(path, "rb") as package_file:
            import zipfile
            original = zipfile.ZipFile(package_file).read("manifest.json")
        if content(got["savedManifest"].encode()) != content(original):
            faults.append("savedContent")
        if not got.get("savedAgainIdentical"):
            faults.append("again")
        import base64, io
        with open(path, "rb") as package_file:
            if members(package_file) != members(io.BytesIO(base64.b64decode(got["saved"]))):
                faults.append("members")
        if not got.get("restartIdentical"):
            faults.append("restart")
        edits = all_edits[place_of[path]]
        if edits and "edited" in got:
            import base64, io, zipfile
            counts["edits"] += len(edits)
            edited_zip = zipfile.ZipFile(io.BytesIO(base64.b64decode(got["edited"])))
            try:
                expected = with_edits(content(got["savedManifest"].encode()), edits)
            except (KeyError, TypeError, AttributeError, StopIteration, IndexError):
                expected = None  # what an edit changes is not in the package saved without it
            if content(edited_zip.read("manifest.json")) != expected:
                faults.append("edited")
            if not got.get("editedRestartIdentical"):
                faults.append("editedRestart")
            for edit in edits:
                if edit["kind"] != "recording":
                    continue
                info = [i for i in edited_zip.infolist() if i.filename == "audio/" + edit["name"]]
                if len(info) != 1 or not info[0].flag_bits & 0x800 or \
                        edited_zip.read(info[0]) != edit["bytes"].encode():
                    faults.append("editedMembers")
    for fault in faults:
        counts[fault] += 1
        examples.setdefault(fault, []).append(os.path.basename(path))
process.wait()
disagreeing = sum(counts[k] for k in ("refusal", "sentence", "table", "roads", "saved", "savedContent", "again",
                                      "restart", "edited", "editedRestart", "editedMembers", "members"))
print(json.dumps({"seed": seed, "count": count, **counts, "disagreements": disagreeing,
                  "slowest": {"seconds": round(slowest[0], 3), "package": slowest[1]},
                  "largest": {"peakKB": largest[0], "package": largest[1]}}, indent=1))
for fault, names in examples.items():
    print(fault, " ".join(names[:12]))
sys.exit(1 if disagreeing else 0)
