#!/usr/bin/python3
# Writes bench/data/Bench.vqual-handoff, a Narrix hand-off bundle of 20,000
# cases (a CSV of about 25 MB), 300 codes, 30 themes, 100,000 coded passages
# and 5,000 quotes, then times the reference with Python's standard library on
# the same files: json.load of the three JSON files, csv.reader over the whole
# dataset, json.dump of the manifest and the workspace (best and median of 5).
#
#   /usr/bin/python3 bench/make-handoff-bench.py
import csv
import json
import os
import random
import statistics
import tempfile
import time
import uuid

HERE = os.path.dirname(os.path.abspath(__file__))
BUNDLE = os.path.join(HERE, "data", "Bench.vqual-handoff")
CASES, CODES, THEMES, APPLICATIONS, QUOTES = 20000, 300, 30, 100000, 5000

random.seed(7)
WORDS = ("time pressure marking evenings colleagues support sleep deadlines head teacher parents meetings "
         "paperwork planning lessons weekend tired balance workload autonomy trust school pupils class "
         "boundaries holidays inspection change training mentor staffroom").split()


def uid():
    return str(uuid.UUID(int=random.getrandbits(128), version=4)).upper()


def when(i):
    return "2025-%02d-%02dT%02d:%02d:%02dZ" % (1 + i % 12, 1 + i % 28, i % 24, i % 60, (i * 7) % 60)


def write_bundle():
    os.makedirs(os.path.join(BUNDLE, "handoff"), exist_ok=True)
    os.makedirs(os.path.join(BUNDLE, "qual"), exist_ok=True)
    header = ["participant_id", "site", "age", "wellbeing"] + ["item_%d" % i for i in range(1, 11)] + ["interview_text"]
    with open(os.path.join(BUNDLE, "handoff", "dataset.csv"), "w", encoding="utf-8", newline="") as f:
        out = csv.writer(f, lineterminator="\n")
        out.writerow(header)
        for case in range(CASES):
            text = " ".join(random.choice(WORDS) for _ in range(150)).capitalize() + "."
            out.writerow(["P%05d" % case, random.choice(["North", "South", "East", "West"]),
                          str(random.randint(22, 64)), "%.1f" % random.uniform(1, 5)] +
                         [str(random.randint(1, 5)) for _ in range(10)] + [text])
    sources = [{"sourceId": uid(), "rowIndex": case, "label": "P%05d interview" % case, "qualVariable": "interview_text",
                "attributes": {"site": "North"}} for case in range(CASES)]
    codes = [{"id": uid(), "name": "Code %d" % i, "definition": "Mentions of %s and %s." % (WORDS[i % 30], WORDS[(i * 7) % 30]),
              "createdAt": when(i)} for i in range(CODES)]
    themes = [{"id": uid(), "name": "Theme %d" % i, "memo": "Groups ten codes.",
               "codeIDs": [codes[(i * 10 + k) % CODES]["id"] for k in range(10)], "createdAt": when(i)}
              for i in range(THEMES)]

    def ref(i):
        return {"sourceID": sources[i % CASES]["sourceId"], "segmentID": "seg-%d" % i, "charStart": i % 500,
                "charEnd": i % 500 + 40}

    applications = [{"id": uid(), "response": ref(i), "codeID": codes[i % CODES]["id"],
                     "excerpt": "never enough time" if i % 3 else None, "memo": "" if i % 10 else "Second coder agreed.",
                     "createdAt": when(i)} for i in range(APPLICATIONS)]
    quotes = [{"id": uid(), "response": ref(i * 20), "text": "There is never enough time, says participant %d." % i,
               "codeIDs": [codes[i % CODES]["id"]], "themeIDs": [themes[i % THEMES]["id"]], "memo": "",
               "createdAt": when(i)} for i in range(QUOTES)]
    workspace = {"formatVersion": 2, "codes": codes, "themes": themes, "applications": applications, "quotes": quotes,
                 "trustworthiness": {"reflexivityNotes": "Notes.", "limitationsNotes": "", "negativeCaseNotes": "",
                                     "memberChecks": [{"id": uid(), "date": "", "finding": "f", "outcome": "Confirmed",
                                                       "feedback": ""}]},
                 "updatedAt": when(0)}
    manifest = {"handoffVersion": 2, "exportedAt": when(1), "narrixVersion": "2.8.0", "qualProjectTitle": "Bench",
                "sources": sources, "codesExported": CODES, "themesExported": THEMES, "quotesExported": QUOTES}
    variable_map = {name: {"role": "quant_item" if name.startswith("item") else "qual"} for name in header}
    for path, value in [("handoff/manifest.json", manifest), ("qual/workspace.json", workspace),
                        ("handoff/variable-map.json", variable_map)]:
        with open(os.path.join(BUNDLE, path), "w", encoding="utf-8") as f:
            json.dump(value, f, indent=2)


def reference_once(out):
    start = time.perf_counter()
    loaded = {}
    for path in ["handoff/manifest.json", "qual/workspace.json", "handoff/variable-map.json"]:
        with open(os.path.join(BUNDLE, path), encoding="utf-8") as f:
            loaded[path] = json.load(f)
    with open(os.path.join(BUNDLE, "handoff", "dataset.csv"), encoding="utf-8", newline="") as f:
        rows = sum(1 for _ in csv.reader(f))
    for name, path in [("manifest.json", "handoff/manifest.json"), ("workspace.json", "qual/workspace.json")]:
        with open(os.path.join(out, name), "w", encoding="utf-8") as f:
            json.dump(loaded[path], f, indent=2, sort_keys=True)
    assert rows == CASES + 1
    return time.perf_counter() - start


if __name__ == "__main__":
    write_bundle()
    size = os.path.getsize(os.path.join(BUNDLE, "handoff", "dataset.csv"))
    print("bundle: %s (dataset.csv %.1f MB)" % (BUNDLE, size / 1e6))
    with tempfile.TemporaryDirectory() as out:
        times = [reference_once(out) for _ in range(5)]
    print("python json.load + csv.reader + json.dump: best %.3f s, median %.3f s" % (min(times), statistics.median(times)))
