#!/usr/bin/python3
"""Writes the theme-tagging fixtures and their expected results (run once by
hand; needs python3-icu, python3-stemmer and node with npm):

  nlp-request.json         50 responses (with ids and groups) and 5 themes
  nlp-tag-expected.json    the "nlp.tag" result of that request
  nlp-assign-expected.json the "nlp.assign" result
  sentiment-sentences.json / sentiment-expected.json
                           sentences and the compound score the npm package
                           "vader-sentiment" 1.1.3 gives each

The results are computed here independently of pellix: ICU word breaks and
root-locale lower-casing through PyICU, the Snowball "english" stemmer
through PyStemmer, sentiment from the npm package itself (installed into a
temporary folder), and the tagging and assignment steps written out below.
No sentence embedding: semantic matching is off."""
import json
import math
import os
import subprocess
import tempfile

import icu
import Stemmer

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = icu.Locale.getRoot()
WHITE_SPACE = icu.UnicodeSet("[:White_Space:]")
LINE_BREAKS = set("\n\x0b\x0c\r\x85\u2028\u2029")
STEMMER = Stemmer.Stemmer("english")

# ---------------------------------------------------------------- the request
TEXTS = [
    ("I love my team, they always help when the workload gets heavy.", "staff"),
    ("The overtime is exhausting and deadlines keep moving.", "staff"),
    ("I feel supported by my team and my manager, and the workload has become far more manageable since the "
     "new rota was introduced in spring; overtime is rare now, deadlines are realistic, and when something goes "
     "wrong there is always a colleague who steps in to help without being asked.", "staff"),
    ("Not happy with the pay at all.", "managers"),
    ("Salary is OK but the benefits are GREAT!", "managers"),
    ("", "staff"),
    ("   ", "managers"),
    ("My colleagues supported me through a hard month.\nSecond paragraph: I hate the commute.", "staff"),
    ("Scheduling changes every week, it's chaotic.", ""),
    ("Supporting each other is what keeps us going :)", ""),
    ("The team worked together really well this quarter.", "staff"),
    ("Deadlines, deadlines, deadlines. Too busy to breathe!!!", "managers"),
    ("Helpful managers, but the schedule is terrible.", None),
    ("I am kind of satisfied with the salary.", "staff"),
    ("At least the benefits are decent.", "staff"),
    ("The least helpful thing was the training.", "managers"),
    ("Café breaks are short; Überstunden are normal here.", "staff"),
    ("Nothing to add.", "staff"),
    ("Workload? Busy?? Never!!", None),
    ("The work life balance is poor and I feel burned out.", "managers"),
    ("team work makes the dream work", ""),
    ("Our schedule is never so good as in summer.", "staff"),
    ("Helped by colleagues, paid on time, no complaints.", "managers"),
    ("Pay raises were promised but never came.", "staff"),
    ("I wish management would listen more.", "staff"),
    ("The deadline was missed because of the overtime ban.", "managers"),
    ("Benefits: dental, vision and a gym. Very good.", "staff"),
    ("It is not bad, not great either.", None),
    ("Help desk tickets pile up; support staff are overwhelmed.", "staff"),
    ("\t\n", None),
    ("Busy busy busy.", "managers"),
    ("The salaries of part-time staff lag behind.", "staff"),
    ("No opinion", "managers"),
    ("Colleague relations are FANTASTIC but the pay is AWFUL", "staff"),
    ("Schedules are posted too late for childcare planning.", ""),
    ("Team spirit is low after the restructuring.", "managers"),
    ("東京の会議は長すぎる", "staff"),
    ("I don't get enough help from HR.", "staff"),
    ("The work is meaningful.", None),
    ("The benefits package isn't competitive.", "managers"),
    ("Overtime pay should be automatic!", "staff"),
    ("ok", "staff"),
    ("Working with supportive colleagues makes busy weeks bearable.", "managers"),
    ("Why are the deadlines so tight? Why??", "staff"),
    ("Great team, great pay, great schedule.", ""),
    ("I seldom get help when the workload spikes.", "staff"),
    ("   Leading and trailing spaces around a helpful note.   ", "staff"),
    ("The pay is fine.", 5),
    (12345, "staff"),
    ("Workloads vary by season; summer is the busiest.", "managers"),
]

IDS = [1, 2, "r3", 4.0, 5, 6.5, True, None, [9], {"n": 10}]


def request():
    rows = []
    for i, (text, group) in enumerate(TEXTS):
        row = {"id": IDS[i] if i < len(IDS) else i + 1}
        if i != 48 or text is not None:
            row["text"] = text
        if group is not None:
            row["group"] = group
        rows.append(row)
    del rows[16]["id"]  # one row without an id
    themes = [
        {"id": "workload", "label": "Workload", "keywords": ["workload", "overtime", "deadlines", "busy"]},
        {"id": 7, "label": "Team support", "keywords": ["Support", "colleagues", "team work", "help"]},
        {"id": "pay", "label": "Pay and benefits", "keywords": ["pay", "salary", "benefits", "ok"]},
        {"id": "schedule", "label": "Scheduling", "keywords": ["schedule", 5]},
        {"id": "empty", "label": 5, "keywords": []},
    ]
    return {"rows": rows, "themes": themes}


# ------------------------------------------------------- language primitives
def lower(text):
    return str(icu.UnicodeString(text).toLower(ROOT))


def characters(text):
    iterator = icu.BreakIterator.createCharacterInstance(ROOT)
    iterator.setText(icu.UnicodeString(text))
    return sum(1 for _ in iterator)


def first_characters(text, count):
    iterator = icu.BreakIterator.createCharacterInstance(ROOT)
    unicode = icu.UnicodeString(text)
    iterator.setText(unicode)
    end = 0
    for taken, boundary in enumerate(iterator):
        if taken >= count:
            break
        end = boundary
    return str(unicode[0:end])


def trimmed(text):
    start, end = 0, len(text)
    while start < end and WHITE_SPACE.contains(text[start]):
        start += 1
    while end > start and WHITE_SPACE.contains(text[end - 1]):
        end -= 1
    return text[start:end]


def white_space_pieces(text):
    pieces, current = [], ""
    for ch in text:
        if WHITE_SPACE.contains(ch):
            if current:
                pieces.append(current)
            current = ""
        else:
            current += ch
    if current:
        pieces.append(current)
    return pieces


def lemmas(text):
    found = set()
    unicode = icu.UnicodeString(text)
    iterator = icu.BreakIterator.createWordInstance(ROOT)
    iterator.setText(unicode)
    start = iterator.first()
    for end in iterator:
        if iterator.getRuleStatus() >= 100:  # not punctuation or white space
            token = lower(str(unicode[start:end]))
            stem = lower(STEMMER.stemWord(token))
            for word in (stem, token):
                if characters(word) >= 3:
                    found.add(word)
        start = end
    return found


def first_paragraph(text):
    for i, ch in enumerate(text):
        if ch in LINE_BREAKS:
            return text[:i]
    return text


def vader(texts):
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run(["npm", "install", "--silent", "--no-save", "--prefix", folder, "vader-sentiment@1.1.3"],
                       check=True, stdout=subprocess.DEVNULL)
        output = subprocess.run(["node", os.path.join(HERE, "vader-scores.js"), folder],
                                input=json.dumps(texts), capture_output=True, text=True, check=True).stdout
    return json.loads(output)


def round3(value):
    scaled = value * 1000
    whole = math.floor(abs(scaled))
    if abs(scaled) - whole >= 0.5:
        whole += 1
    return math.copysign(whole, scaled) / 1000


def trim_quote(text, limit=220):
    collapsed = " ".join(white_space_pieces(text))
    if characters(collapsed) <= limit:
        return collapsed
    prefix = first_characters(collapsed, limit)
    if " " in prefix:
        prefix = prefix[:prefix.rindex(" ")]
    return prefix + "..."


def id_text(value, present=True):
    if not present:
        return ""
    if isinstance(value, str):
        return value
    if isinstance(value, bool) or value is None or isinstance(value, (list, dict)):
        return json.dumps(value, separators=(",", ":"))
    if isinstance(value, int) or value == math.floor(value):
        return str(int(value))
    return repr(value)


# ------------------------------------------------------------ the operations
def kept_keywords(theme):
    keywords = theme.get("keywords")
    if not isinstance(keywords, list) or not all(isinstance(k, str) for k in keywords):
        return []
    return [k for k in (lower(k) for k in keywords) if characters(k) >= 3]


def keyword_lemmas(keywords):
    found = set()
    for keyword in keywords:
        found |= lemmas(keyword)
        found.add(keyword)
    return found


def row_text(row):
    return trimmed(row["text"]) if isinstance(row.get("text"), str) else ""


def string_or_empty(value):
    return value if isinstance(value, str) else ""


def nlp_tag(req, sentiment_of):
    rows = []
    group_ns = {}
    for row in req["rows"]:
        text = row_text(row)
        if not text:
            continue
        group = row["group"] if isinstance(row.get("group"), str) else None
        rows.append({"text": text, "group": group, "lemmas": lemmas(text), "sentiment": sentiment_of[text]})
        if group is not None:
            group_ns[group] = group_ns.get(group, 0) + 1
    matched = [False] * len(rows)
    summaries = []
    for theme in req["themes"]:
        keywords = kept_keywords(theme)
        theme_lemmas = keyword_lemmas(keywords)
        segments = participants = 0
        by_group = {}
        buckets = {"positive": 0, "negative": 0, "neutral": 0}
        scores, quotes = [], []
        for i, row in enumerate(rows):
            k = len(row["lemmas"] & theme_lemmas)
            if k == 0:
                continue
            matched[i] = True
            segments += k
            participants += 1
            if row["group"] is not None:
                by_group[row["group"]] = by_group.get(row["group"], 0) + 1
            scores.append(row["sentiment"])
            bucket = "positive" if row["sentiment"] > 0.15 else "negative" if row["sentiment"] < -0.15 else "neutral"
            buckets[bucket] += 1
            if len(quotes) < 3:
                quotes.append({"text": trim_quote(row["text"]), "group": row["group"]})
        total = 0.0
        for score in scores:
            total += score
        buckets["score"] = round3(total / len(scores)) if scores else None
        summaries.append({"id": string_or_empty(theme.get("id")), "label": string_or_empty(theme.get("label")),
                          "segments": segments, "participants": participants, "by_group": by_group,
                          "sentiment": buckets, "semantic_matches": 0, "quotes": quotes,
                          "keywords_used": keywords})
    return {"responses_total": len(req["rows"]), "responses_nonempty": len(rows),
            "untagged": matched.count(False), "group_ns": group_ns, "themes": summaries,
            "engine": "apple-nl", "semantic": False}


def nlp_assign(req, sentiment_of):
    themes = []
    for theme in req["themes"]:
        found = keyword_lemmas(kept_keywords(theme)) | lemmas(string_or_empty(theme.get("label")))
        themes.append((id_text(theme.get("id"), "id" in theme), found))
    entries = []
    for row in req["rows"]:
        rid = id_text(row.get("id"), "id" in row)
        text = row_text(row)
        if not text:
            entries.append({"id": rid, "sentiment": 0, "matches": []})
            continue
        row_lemmas = lemmas(text)
        matches = [{"theme": tid, "kind": "keyword", "score": len(row_lemmas & found)}
                   for tid, found in themes if row_lemmas & found]
        entries.append({"id": rid, "sentiment": round3(sentiment_of[text]), "matches": matches})
    return {"rows": entries, "semantic": False, "engine": "apple-nl"}


SENTENCES = [
    "The food was good.",
    "The food was not good.",
    "The food was GOOD, the service was bad.",
    "The food was good, but the service was horrible.",
    "The food was good but the service was horrible!!!",
    "Is this really the best they can do???",
    "I am kind of happy with it.",
    "This is the least useful tool I have used.",
    "At least it works.",
    "It was never so good :)",
    "Not bad at all",
    "I don't love it and I don't hate it.",
    "The training was very, VERY helpful!",
    "Yeah right, that went well.",
    "That movie was the bomb",
    "No problems, no complaints, nothing wrong",
    "Café staff were friendly 😀 and helpful.",
    "",
    "Meh.",
    "HORRIBLE service and RUDE staff",
]


def write(name, value):
    with open(os.path.join(HERE, name), "w", encoding="utf-8") as out:
        json.dump(value, out, ensure_ascii=False, indent=1, sort_keys=True)
        out.write("\n")


def main():
    req = request()
    paragraphs = sorted({first_paragraph(row_text(r)) for r in req["rows"] if row_text(r)})
    scores = vader(paragraphs + SENTENCES)
    by_paragraph = dict(zip(paragraphs, scores))
    sentiment_of = {row_text(r): by_paragraph[first_paragraph(row_text(r))] for r in req["rows"] if row_text(r)}
    write("nlp-request.json", req)
    write("nlp-tag-expected.json", nlp_tag(req, sentiment_of))
    write("nlp-assign-expected.json", nlp_assign(req, sentiment_of))
    write("sentiment-sentences.json", SENTENCES)
    write("sentiment-expected.json", scores[len(paragraphs):])


main()
