#!/usr/bin/python3
# Writes the Narrix hand-off bundles the importer tests read, and for each
# bundle that imports the expected result worked out here from the bundle's
# own files with Python's csv and json modules (independent of the importer):
#
#   Study.vqual-handoff     12 cases from 13 records (the fourth record is all
#                           missing and is dropped by the delimited-text import,
#                           so rowIndex 4 onwards lands one row earlier), a cell
#                           spanning two lines, 5 codes while "codesExported"
#                           says 7, unknown keys at every level, optional keys
#                           missing and null, a reference written in lower case,
#                           offsets in dates, an empty member-check date
#   Pilot.vqual-handoff     version 1, no dropped record, a "sourceId" listed
#                           twice (the first counts), an unused source past the
#                           rows, a "qualVariable" naming no column, the
#                           variable map an empty array
#   Codebook.vqual-handoff  codes and a theme, no sources, no coding; a number
#                           in the variable map makes it count as empty
#   Gaps.vqual-handoff      codes with blank names (named "Untitled code <n>",
#                           skipping a name a code already has) with their
#                           coded passages, a theme and a quote, two coded
#                           passages of codes the bundle lacks, and a theme
#                           and a quote linked to a code and a theme it lacks
#                           (all left out and counted)
#   errors/…                one bundle per failure of the import
#
# expected/<name>.json holds what the package's files must say: the manifest's
# fields, the qualitative workspace without "updatedAt" (a member check's empty
# date is null: the importer fills in today's date), and for every application
# and quote the participant of the case it must land on.
#
#   cd project-model/tests/data/handoff && /usr/bin/python3 make_bundles.py
import csv
import datetime
import io
import json
import os
import shutil
import uuid

HERE = os.path.dirname(os.path.abspath(__file__))
NAMESPACE = uuid.UUID("6F1D2C3B-4A59-4E87-9D6C-0B1A2F3E4D5C")

# The missing-value markers of the delimited-text import: a record whose every
# cell, trimmed and lower-cased, is one of them is dropped.
MISSING = {"", "#n/a", ".", "-", "--", "blank", "missing", "n.a.", "na", "nan", "n/a", "nil", "no response",
           "not answered", "not applicable", "not available", "null"}

# The importer's role table.
ROLES = {"quant_outcome": "outcome", "quant_item": "psychometric_item", "qual": "text_response",
         "qual_text": "text_response", "demographic": "demographic_background", "identifier": "administrative",
         "exclude": "exclude"}


def uid(name):
    return str(uuid.uuid5(NAMESPACE, name)).upper()


def utc(text):
    """An internet date-time as the importer writes it: UTC, whole seconds, Z."""
    moment = datetime.datetime.fromisoformat(text.replace("Z", "+00:00"))
    return moment.astimezone(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write(text)


def csv_text(rows):
    out = io.StringIO()
    csv.writer(out, lineterminator="\n").writerows(rows)
    return out.getvalue()


def write_bundle(folder, manifest, rows, variable_map, workspace):
    """Each of the four files; None leaves one out, a str is written as it stands."""
    files = {"handoff/manifest.json": manifest, "handoff/dataset.csv": rows,
             "handoff/variable-map.json": variable_map, "qual/workspace.json": workspace}
    for path, content in files.items():
        if content is None:
            continue
        if isinstance(content, str):
            text = content
        elif path.endswith(".csv"):
            text = csv_text(content)
        else:
            text = json.dumps(content, indent=2, ensure_ascii=False)
        write(os.path.join(folder, path), text)


def cases(dataset_text):
    """The records of the CSV that become cases, as (record position, cells)."""
    records = list(csv.reader(io.StringIO(dataset_text)))[1:]
    return [(i, r) for i, r in enumerate(records) if not all(c.strip().lower() in MISSING for c in r)]


def code_names(codes):
    """The bundle's code names, a blank one named by the next free "Untitled code <n>"."""
    taken = {c["name"].strip() for c in codes}
    names, n = [], 1
    for c in codes:
        if c["name"].strip():
            names.append(c["name"])
            continue
        while "Untitled code %d" % n in taken:
            n += 1
        name = "Untitled code %d" % n
        taken.add(name)
        n += 1
        names.append(name)
    return names


def expected(manifest, dataset_text, workspace, participant_column):
    """What the import must write, worked out from the bundle's files."""
    kept = cases(dataset_text)
    header = next(csv.reader(io.StringIO(dataset_text)))
    row_of_record = {record: row for row, (record, _) in enumerate(kept)}
    sources = {}
    for source in manifest["sources"]:
        sources.setdefault(source["sourceId"], source)

    def response(reference):
        source = sources[reference["sourceID"].upper()]
        return {"rowIndex": row_of_record[source["rowIndex"]], "variableName": source["qualVariable"]}

    def participant(reference):
        source = sources[reference["sourceID"].upper()]
        return dict(kept)[source["rowIndex"]][header.index(participant_column)]

    def application(a):
        out = {"id": a["id"].upper(), "response": response(a["response"]), "codeID": a["codeID"].upper(),
               "memo": a["memo"], "createdAt": utc(a["createdAt"])}
        if a.get("excerpt") is not None:
            out["excerpt"] = a["excerpt"]
        return out

    code_ids = {c["id"].upper() for c in workspace["codes"]}
    theme_ids = {t["id"].upper() for t in workspace["themes"]}
    kept_applications = [a for a in workspace["applications"] if a["codeID"].upper() in code_ids]

    def known_only(ids, known):
        return [i.upper() for i in ids if i.upper() in known]

    def left_out(items, key, known):
        return sum(len(item[key]) - len(known_only(item[key], known)) for item in items)
    trust = workspace["trustworthiness"]
    project_workspace = {
        "formatVersion": 1,
        "selectedVariableName": manifest["sources"][0]["qualVariable"] if manifest["sources"] else "interview_text",
        "codes": [{"id": c["id"].upper(), "name": name, "definition": c["definition"],
                   "createdAt": utc(c["createdAt"])} for c, name in zip(workspace["codes"], code_names(workspace["codes"]))],
        "themes": [{"id": t["id"].upper(), "name": t["name"], "memo": t["memo"],
                    "codeIDs": known_only(t["codeIDs"], code_ids), "createdAt": utc(t["createdAt"])}
                   for t in workspace["themes"]],
        "applications": [application(a) for a in kept_applications],
        "quotes": [{"id": q["id"].upper(), "response": response(q["response"]), "text": q["text"],
                    "codeIDs": known_only(q["codeIDs"], code_ids), "themeIDs": known_only(q["themeIDs"], theme_ids),
                    "memo": q["memo"], "createdAt": utc(q["createdAt"])} for q in workspace["quotes"]],
        "trustworthiness": {
            "reflexivityNotes": trust["reflexivityNotes"], "limitationsNotes": trust["limitationsNotes"],
            "negativeCaseNotes": trust["negativeCaseNotes"],
            "memberChecks": [{"id": m["id"].upper(), "date": m["date"] or None, "finding": m["finding"],
                              "outcome": m["outcome"], "feedback": m["feedback"]} for m in trust["memberChecks"]]},
    }
    return {
        "manifest": {"title": manifest["qualProjectTitle"],
                     "summary": "Imported from Narrix (" + manifest["narrixVersion"] + ").",
                     "design": "explanatory", "formatVersion": 6, "app": "Vantrel Orra Studio", "appVersion": "6.0.0"},
        "rowCount": len(kept),
        "codesImported": len(workspace["codes"]),
        "leftOut": {"applicationsWithoutCode": len(workspace["applications"]) - len(kept_applications),
                    "themeLinksWithoutCode": left_out(workspace["themes"], "codeIDs", code_ids),
                    "quoteLinksWithoutCode": left_out(workspace["quotes"], "codeIDs", code_ids),
                    "quoteLinksWithoutTheme": left_out(workspace["quotes"], "themeIDs", theme_ids)},
        "workspace": project_workspace,
        "applicationParticipants": [participant(a["response"]) for a in kept_applications],
        "quoteParticipants": [participant(q["response"]) for q in workspace["quotes"]],
    }


def map_roles(variable_map, header):
    """The assigned kind the map gives each column it names with a role."""
    if not isinstance(variable_map, dict):
        return {}
    if not all(isinstance(v, dict) and all(isinstance(t, str) for t in v.values()) for v in variable_map.values()):
        return {}
    return {c: ROLES.get(v["role"], "exclude") for c, v in variable_map.items() if c in header and "role" in v}


# ---- Study: the full bundle ----

STUDY_HEADER = ["participant_id", "site", "age", "wellbeing", "item_1", "interview_text", "follow_up", "notes"]
STUDY_RECORDS = [
    ["P01", "North", "34", "3.8", "4", "I never have enough time, \"really\" never.", "Better now", "first"],
    ["P02", "North", "41", "2.9", "2", "My colleagues carry me.", "", "NA"],
    ["P03", "South", "29", "4.1", "5", "Sleep is the first thing to go.", "Slept more", ""],
    ["NA", "", "", "NA", "", "", "n/a", ""],  # every cell missing: dropped, later records move up one case
    ["P04", "South", "52", "3.2", "3", "Two lines:\nmarking at night", "No change", "spans two lines"],
    ["P05", "East", "38", "3.9", "4", "We decide our own pace.", "", ""],
    ["P06", "East", "45", "2.4", "1", "Nobody asks how we are.", "Still tired", ""],
    ["P07", "West", "31", "3.5", "3", "Deadlines, deadlines.", "Müller – “Zeitdruck” 😀", "accents"],
    ["P08", "West", "60", "4.4", "5", "I set boundaries.", "", ""],
    ["P09", "North", "27", "3.0", "3", "New to the school.", "Settling in", ""],
    ["P10", "South", "49", "2.7", "2", "Paperwork eats the evenings.", "", ""],
    ["P11", "East", "36", "3.6", "4", "Good support from the head.", "", ""],
    ["P12", "West", "43", "3.3", "3", "Mixed weeks.", "Mixed", "last"],
]

S = {name: uid("study source " + name) for name in ["P01", "P02", "P04", "P07", "P12", "P09"]}
C = {name: uid("study code " + name) for name in ["Workload", "Support", "Sleep", "Autonomy", "Zeitdruck"]}
T = {name: uid("study theme " + name) for name in ["Pressure", "Resources"]}


def ref(source, segment, start=None, end=None, lower=False, extra=None):
    r = {"sourceID": source.lower() if lower else source, "segmentID": segment}
    if start is not None:
        r["charStart"] = start
    if end is not None:
        r["charEnd"] = end
    if extra:
        r.update(extra)
    return r


STUDY_MANIFEST = {
    "handoffVersion": 2,
    "exportedAt": "2025-03-06T09:05:00+01:00",
    "narrixVersion": "2.8.0 (1043)",
    "qualProjectTitle": "Teacher Wellbeing Interviews",
    "sources": [
        {"sourceId": S["P01"], "rowIndex": 0, "label": "P01 interview", "qualVariable": "interview_text",
         "attributes": {"participant": "P01", "site": "North"}, "color": "blue"},
        {"sourceId": S["P02"], "rowIndex": 1, "label": "P02 interview", "qualVariable": "interview_text",
         "attributes": None},
        {"sourceId": S["P04"], "rowIndex": 4, "label": "P04 interview", "qualVariable": "interview_text"},
        {"sourceId": S["P07"], "rowIndex": 7, "label": "P07 follow-up", "qualVariable": "follow_up"},
        {"sourceId": S["P12"], "rowIndex": 12, "label": "P12 interview", "qualVariable": "interview_text"},
        {"sourceId": S["P09"], "rowIndex": 9, "label": "P09 interview (not coded)", "qualVariable": "interview_text"},
    ],
    "codesExported": 7,
    "themesExported": 2,
    "quotesExported": 3,
    "exporter": {"name": "Narrix", "build": 1043, "flags": [1, None, {"deep": True}]},
}

STUDY_WORKSPACE = {
    "formatVersion": 3,
    "codes": [
        {"id": C["Workload"], "name": "Workload", "definition": "Time pressure and \"too much\".",
         "createdAt": "2025-02-01T10:00:00Z", "color": "#ff0000"},
        {"id": C["Support"].lower(), "name": "Support", "definition": "", "createdAt": "2025-02-01T10:01:00+01:00"},
        {"id": C["Sleep"], "name": "Sleep", "definition": "Rest and sleep.", "createdAt": "2025-02-01T10:02:00Z"},
        {"id": C["Autonomy"], "name": "Autonomy", "definition": "Deciding one's own pace.",
         "createdAt": "2025-02-01T10:03:00Z"},
        {"id": C["Zeitdruck"], "name": "Müller – “Zeitdruck” 😀", "definition": "Tab\there",
         "createdAt": "2025-02-01T10:04:00Z"},
    ],
    "themes": [
        {"id": T["Pressure"], "name": "Pressure", "memo": "Workload and sleep.",
         "codeIDs": [C["Workload"], C["Sleep"], uid("a code that is gone")], "createdAt": "2025-02-02T08:00:00Z"},
        {"id": T["Resources"], "name": "Resources", "memo": "", "codeIDs": [C["Support"], C["Autonomy"]],
         "createdAt": "2025-02-02T08:05:00Z", "weight": 0.5},
    ],
    "applications": [
        {"id": uid("app 1"), "response": ref(S["P01"], "seg-1", 0, 27), "codeID": C["Workload"],
         "excerpt": "I never have enough time", "memo": "", "createdAt": "2025-02-03T09:00:00Z"},
        {"id": uid("app 2"), "response": ref(S["P02"], "seg-2", extra={"charStart": None, "charEnd": None}),
         "codeID": C["Support"], "excerpt": None, "memo": "whole answer", "createdAt": "2025-02-03T09:01:00Z"},
        {"id": uid("app 3"), "response": ref(S["P04"], "seg-3", 0, 9, lower=True), "codeID": C["Workload"],
         "memo": "", "createdAt": "2025-02-03T11:02:00+02:00", "confidence": 0.8},
        {"id": uid("app 4"), "response": ref(S["P04"], "seg-4", 10, 26, extra={"note": [1, 2]}),
         "codeID": C["Sleep"], "excerpt": "marking at night", "memo": "", "createdAt": "2025-02-03T09:03:00Z"},
        {"id": uid("app 5"), "response": ref(S["P07"], "seg-5"), "codeID": C["Zeitdruck"],
         "excerpt": "Müller – “Zeitdruck” 😀", "memo": "", "createdAt": "2025-02-03T09:04:00Z"},
        {"id": uid("app 6"), "response": ref(S["P12"], "seg-6", 0, 12), "codeID": C["Autonomy"],
         "excerpt": "", "memo": "", "createdAt": "2025-02-03T09:05:00Z"},
        {"id": uid("app 7"), "response": ref(S["P12"], "seg-7"), "codeID": C["Support"], "memo": "second code",
         "createdAt": "2025-02-03T09:06:00Z"},
    ],
    "quotes": [
        {"id": uid("quote 1"), "response": ref(S["P01"], "seg-1", 0, 27), "text": "I never have enough time",
         "codeIDs": [C["Workload"]], "themeIDs": [T["Pressure"]], "memo": "", "createdAt": "2025-02-04T12:00:00Z"},
        {"id": uid("quote 2"), "response": ref(S["P07"], "seg-5"), "text": "Zeitdruck",
         "codeIDs": [C["Zeitdruck"], uid("a code that is gone")], "themeIDs": [], "memo": "translated",
         "createdAt": "2025-02-04T12:01:00Z"},
        {"id": uid("quote 3"), "response": ref(S["P12"], "seg-6", 0, 12), "text": "Mixed weeks.",
         "codeIDs": [], "themeIDs": [T["Resources"]], "memo": "", "createdAt": "2025-02-04T12:02:00Z"},
    ],
    "trustworthiness": {
        "reflexivityNotes": "I taught at two of the schools.",
        "limitationsNotes": "One district only.",
        "negativeCaseNotes": "P08 reports no pressure at all.",
        "memberChecks": [
            {"id": uid("check 1"), "date": "12 Feb 2025", "finding": "Workload dominates", "outcome": "Confirmed",
             "feedback": "Yes."},
            {"id": uid("check 2"), "date": "", "finding": "Support buffers", "outcome": "Mixed", "feedback": "",
             "channel": "email"},
        ],
        "extraNotes": "ignored",
    },
    "updatedAt": "2025-03-06T09:00:00Z",
    "exporterState": {"open": [S["P01"]]},
}

STUDY_MAP = {
    "participant_id": {"role": "identifier", "label": "Participant"},
    "site": {"role": "demographic"},
    "age": {"role": "demographic"},
    "wellbeing": {"role": "quant_outcome"},
    "item_1": {"role": "quant_item"},
    "interview_text": {"role": "qual"},
    "follow_up": {"role": "qual_text", "label": "Follow-up"},
    "not_a_column": {"role": "qual"},
}

# ---- Pilot: version 1, no dropped record ----

PILOT_HEADER = ["id", "answer"]
PILOT_RECORDS = [["A1", "Calm week."], ["A2", "Busy week."], ["A3", "Slept well."], ["A4", "Too many meetings."]]
PS = {name: uid("pilot source " + name) for name in ["A1", "A2", "A3", "A4", "unused"]}
PC = uid("pilot code Rest")

PILOT_MANIFEST = {
    "handoffVersion": 1,
    "exportedAt": "2024-11-30T23:59:59Z",
    "narrixVersion": " 1.9 beta ",
    "qualProjectTitle": "Pilot",
    "sources": [
        {"sourceId": PS["A2"], "rowIndex": 1, "label": "A2", "qualVariable": "answer"},
        {"sourceId": PS["A3"], "rowIndex": 2, "label": "A3", "qualVariable": "answer"},
        # Listed twice: the first entry counts.
        {"sourceId": PS["A2"], "rowIndex": 3, "label": "A2 again", "qualVariable": "id"},
        {"sourceId": PS["unused"], "rowIndex": 99, "label": "not in the table, never used", "qualVariable": "answer"},
        {"sourceId": PS["A4"], "rowIndex": 3, "label": "A4", "qualVariable": "no_such_column"},
    ],
    "codesExported": 1,
    "themesExported": 0,
    "quotesExported": 0,
}

PILOT_WORKSPACE = {
    "formatVersion": 1,
    "codes": [{"id": PC, "name": "Rest", "definition": "", "createdAt": "2024-11-01T00:00:00Z"}],
    "themes": [],
    "applications": [
        {"id": uid("pilot app 1"), "response": ref(PS["A2"], "s1"), "codeID": PC, "memo": "",
         "createdAt": "2024-11-02T00:00:00Z"},
        {"id": uid("pilot app 2"), "response": ref(PS["A3"], "s2"), "codeID": uid("a code that is gone"),
         "memo": "", "createdAt": "2024-11-02T00:00:01Z"},
        {"id": uid("pilot app 3"), "response": ref(PS["A4"], "s3"), "codeID": PC, "memo": "",
         "createdAt": "2024-11-02T00:00:02Z"},
    ],
    "quotes": [],
    "trustworthiness": {"reflexivityNotes": "", "limitationsNotes": "", "negativeCaseNotes": "", "memberChecks": []},
    "updatedAt": "2024-11-30T23:00:00Z",
}

# ---- Codebook: no sources ----

BOOK_CODES = [{"id": uid("book code " + n), "name": n, "definition": n + " talk", "createdAt": "2025-01-01T00:00:00Z"}
              for n in ["Hope", "Fear"]]
BOOK_MANIFEST = {
    "handoffVersion": 2, "exportedAt": "2025-01-02T00:00:00Z", "narrixVersion": "2.0", "qualProjectTitle": "Codebook",
    "sources": [], "codesExported": 2, "themesExported": 1, "quotesExported": 0,
}
BOOK_WORKSPACE = {
    "formatVersion": 2,
    "codes": BOOK_CODES,
    "themes": [{"id": uid("book theme"), "name": "Outlook", "memo": "",
                "codeIDs": [c["id"] for c in BOOK_CODES], "createdAt": "2025-01-01T00:00:00Z"}],
    "applications": [],
    "quotes": [],
    "trustworthiness": {"reflexivityNotes": "", "limitationsNotes": "", "negativeCaseNotes": "", "memberChecks": []},
    "updatedAt": "2025-01-02T00:00:00Z",
}
BOOK_RECORDS = [["1", "hopeful", "4"], ["2", "afraid", "2"]]
BOOK_HEADER = ["interview_id", "interview_text", "score"]
# One number among the texts: the whole map counts as empty.
BOOK_MAP = {"interview_text": {"role": "qual"}, "score": {"role": "quant_item", "weight": 2}}


# ---- Gaps: blank code names and passages of codes the bundle lacks ----

GAPS_HEADER = ["id", "answer"]
GAPS_RECORDS = [["G1", "Calm week."], ["G2", "Busy week."], ["G3", "Slept well."], ["G4", "Too many meetings."]]
GS = {name: uid("gaps source " + name) for name in ["G1", "G2", "G3", "G4"]}
GC = {name: uid("gaps code " + name) for name in ["Rest", "blank", "named", "spaces"]}
GAPS_MANIFEST = {
    "handoffVersion": 2, "exportedAt": "2025-05-01T00:00:00Z", "narrixVersion": "2.9", "qualProjectTitle": "Gaps",
    "sources": [{"sourceId": GS[n], "rowIndex": i, "label": n, "qualVariable": "answer"}
                for i, n in enumerate(["G1", "G2", "G3", "G4"])],
    "codesExported": 4, "themesExported": 1, "quotesExported": 1,
}
GAPS_WORKSPACE = {
    "formatVersion": 3,
    "codes": [
        {"id": GC["Rest"], "name": "Rest", "definition": "", "createdAt": "2025-04-01T00:00:00Z"},
        {"id": GC["blank"], "name": "", "definition": "named in Narrix later", "createdAt": "2025-04-01T00:00:01Z"},
        {"id": GC["named"], "name": "Untitled code 2", "definition": "", "createdAt": "2025-04-01T00:00:02Z"},
        {"id": GC["spaces"], "name": " \n ", "definition": "", "createdAt": "2025-04-01T00:00:03Z"},
    ],
    "themes": [{"id": uid("gaps theme"), "name": "Pace", "memo": "",
                "codeIDs": [GC["blank"], uid("gaps code gone"), GC["Rest"]],
                "createdAt": "2025-04-02T00:00:00Z"}],
    "applications": [
        {"id": uid("gaps app 1"), "response": ref(GS["G1"], "s1"), "codeID": GC["Rest"], "memo": "",
         "createdAt": "2025-04-03T00:00:00Z"},
        {"id": uid("gaps app 2"), "response": ref(GS["G2"], "s2"), "codeID": uid("gaps code gone"), "memo": "",
         "createdAt": "2025-04-03T00:00:01Z"},
        {"id": uid("gaps app 3"), "response": ref(GS["G2"], "s3"), "codeID": GC["blank"], "memo": "kept",
         "createdAt": "2025-04-03T00:00:02Z"},
        {"id": uid("gaps app 4"), "response": ref(GS["G3"], "s4"), "codeID": GC["spaces"], "memo": "",
         "createdAt": "2025-04-03T00:00:03Z"},
        {"id": uid("gaps app 5"), "response": ref(GS["G4"], "s5"), "codeID": uid("gaps code also gone"), "memo": "",
         "createdAt": "2025-04-03T00:00:04Z"},
    ],
    "quotes": [{"id": uid("gaps quote"), "response": ref(GS["G2"], "s3"), "text": "Busy week.",
                "codeIDs": [GC["blank"], uid("gaps code also gone")],
                "themeIDs": [uid("gaps theme"), uid("gaps theme gone")], "memo": "",
                "createdAt": "2025-04-04T00:00:00Z"}],
    "trustworthiness": {"reflexivityNotes": "", "limitationsNotes": "", "negativeCaseNotes": "", "memberChecks": []},
    "updatedAt": "2025-05-01T00:00:00Z",
}
GAPS_MAP = {"id": {"role": "identifier"}, "answer": {"role": "qual_text"}}


def main():
    for entry in os.listdir(HERE):
        path = os.path.join(HERE, entry)
        if entry.endswith(".vqual-handoff") or entry in ("errors", "expected"):
            shutil.rmtree(path) if os.path.isdir(path) else os.remove(path)

    good = [
        ("Study", STUDY_MANIFEST, [STUDY_HEADER] + STUDY_RECORDS, STUDY_MAP, STUDY_WORKSPACE, "participant_id"),
        ("Pilot", PILOT_MANIFEST, [PILOT_HEADER] + PILOT_RECORDS, [], PILOT_WORKSPACE, "id"),
        ("Codebook", BOOK_MANIFEST, [BOOK_HEADER] + BOOK_RECORDS, BOOK_MAP, BOOK_WORKSPACE, "interview_id"),
        ("Gaps", GAPS_MANIFEST, [GAPS_HEADER] + GAPS_RECORDS, GAPS_MAP, GAPS_WORKSPACE, "id"),
    ]
    for name, manifest, rows, variable_map, workspace, participant_column in good:
        folder = os.path.join(HERE, name + ".vqual-handoff")
        write_bundle(folder, manifest, rows, variable_map, workspace)
        with open(os.path.join(folder, "handoff/dataset.csv"), encoding="utf-8", newline="") as f:
            dataset_text = f.read()
        result = expected(manifest, dataset_text, workspace, participant_column)
        result["roles"] = map_roles(variable_map, rows[0])
        write(os.path.join(HERE, "expected", name + ".json"), json.dumps(result, indent=2, ensure_ascii=False) + "\n")

    errors = os.path.join(HERE, "errors")
    malformed = '{"formatVersion": 1, "codes": ['
    write(os.path.join(errors, "plain-file.vqual-handoff"), "not a folder\n")
    write_bundle(os.path.join(errors, "no-dataset-no-workspace.vqual-handoff"), STUDY_MANIFEST, None, STUDY_MAP, None)
    for version in (3, 0):
        write_bundle(os.path.join(errors, "version-%d.vqual-handoff" % version),
                     dict(STUDY_MANIFEST, handoffVersion=version), [STUDY_HEADER] + STUDY_RECORDS, STUDY_MAP,
                     malformed)
    write_bundle(os.path.join(errors, "header-only.vqual-handoff"), STUDY_MANIFEST, [STUDY_HEADER], STUDY_MAP,
                 STUDY_WORKSPACE)
    # A "sourceId" written in lower case never matches a reference.
    lower = dict(PILOT_MANIFEST, sources=[dict(s, sourceId=s["sourceId"].lower()) for s in PILOT_MANIFEST["sources"]])
    write_bundle(os.path.join(errors, "unknown-source.vqual-handoff"), lower, [PILOT_HEADER] + PILOT_RECORDS, [],
                 PILOT_WORKSPACE)
    # Every application is fine; a quote's source is the dropped record.
    dropped = uid("study source dropped")
    manifest = dict(STUDY_MANIFEST, sources=STUDY_MANIFEST["sources"] + [
        {"sourceId": dropped, "rowIndex": 3, "label": "all missing", "qualVariable": "interview_text"}])
    workspace = dict(STUDY_WORKSPACE, quotes=STUDY_WORKSPACE["quotes"] + [
        {"id": uid("quote dropped"), "response": ref(dropped, "gone"), "text": "", "codeIDs": [], "themeIDs": [],
         "memo": "", "createdAt": "2025-02-04T12:03:00Z"}])
    write_bundle(os.path.join(errors, "dropped-row-source.vqual-handoff"), manifest, [STUDY_HEADER] + STUDY_RECORDS,
                 STUDY_MAP, workspace)


if __name__ == "__main__":
    main()
