#!/usr/bin/env python3
"""Writes <file>.expected.json for every .csv, .tsv and .txt file here: the
rows Python's csv module reads from it, shaped as the import shapes them.

    /usr/bin/python3 make_expected.py      (stdlib only; run after make_corpus.py)

For each file:
  1. decode: UTF-16 with a byte-order mark (mark dropped); UTF-16 without one
     when the bytes have the NUL pattern of ASCII text; else strict UTF-8 (a
     UTF-8 byte-order mark stays in the text); else strict cp1252; else latin-1;
  2. normalise line ends: CR LF -> LF, then CR -> LF;
  3. detect the delimiter as the importer does (see detect_delimiter): the one
     candidate that splits every non-blank line of the first eight into the
     same number of fields (at least two), else the most frequent;
  4. rows = csv.reader(io.StringIO(text, newline=""), delimiter=d), with the
     default dialect otherwise (quotechar '"', doublequote, no escapechar);
  5. drop blank records: no fields, or one field empty after strip();
  6. the first record is the header; later records are numbered 2, 3, ... by
     their position; a record whose every field is a missing marker (trimmed,
     lower-cased) is dropped, the rest are padded with "" or cut to the
     header count.

The JSON holds "delimiter", "headers" (raw fields of the header record),
"cleanHeaders" (U+FEFF removed, then strip()), "rows" and "rowNumbers".
Python's csv module has no notion of user-perceived characters, so the
script checks that no quote, comma or semicolon has a combining mark, ZWJ or
prepended mark beside it, where the two readers would differ by design.
"""
import csv
import io
import json
import os
import sys
import unicodedata

HERE = os.path.dirname(os.path.abspath(__file__))

MISSING = {"", "#n/a", ".", "-", "--", "blank", "missing", "n.a.", "na", "nan", "n/a", "nil",
           "no response", "not answered", "not applicable", "not available", "null"}
LINE_BREAKS = "\n\x0b\x0c\r\x85\u2028\u2029"


def nul_pattern(data):
    if len(data) < 2 or len(data) % 2:
        return None
    units = len(data) // 2
    even, odd = data[0::2], data[1::2]
    if b"\0" not in even and b"\0" in odd and sum(1 for a, b in zip(even, odd) if b == 0 and 0 < a < 0x80) * 2 > units:
        return "utf-16-le"
    if b"\0" not in odd and b"\0" in even and sum(1 for a, b in zip(even, odd) if a == 0 and 0 < b < 0x80) * 2 > units:
        return "utf-16-be"
    return None


def decode(data):
    attempts = []
    if data[:2] == b"\xff\xfe":
        attempts.append(("utf-16-le", data[2:]))
    elif data[:2] == b"\xfe\xff":
        attempts.append(("utf-16-be", data[2:]))
    pattern = nul_pattern(data)
    if pattern:
        attempts.append((pattern, data))
    attempts += [("utf-8", data), ("cp1252", data), ("latin-1", data)]
    for encoding, payload in attempts:
        try:
            return payload.decode(encoding), encoding
        except UnicodeDecodeError:
            pass
    raise AssertionError("latin-1 decodes everything")


def detect_delimiter(text):
    lines = []
    current = ""
    for ch in text:
        if ch in LINE_BREAKS:
            if current:
                lines.append(current)
            current = ""
        else:
            current += ch
        if len(lines) == 8:
            break
    if current and len(lines) < 8:
        lines.append(current)
    counts = {",": 0, "\t": 0, ";": 0}
    per_line = []  # counts of each line that is not blank
    for line in lines[:8]:
        on_line = {",": 0, "\t": 0, ";": 0}
        in_quotes = False
        i = 0
        while i < len(line):
            ch = line[i]
            if ch == '"':
                if in_quotes and i + 1 < len(line) and line[i + 1] == '"':
                    i += 2
                    continue
                in_quotes = not in_quotes
            elif not in_quotes and ch in counts:
                on_line[ch] += 1
            i += 1
        for ch in counts:
            counts[ch] += on_line[ch]
        if line.strip():
            per_line.append(on_line)
    # The one candidate with the same field count (at least 2) on every line, if only one.
    steady = [c for c in (",", "\t", ";")
              if per_line and per_line[0][c] > 0 and all(line[c] == per_line[0][c] for line in per_line)]
    if len(steady) == 1:
        return steady[0]
    best = ","
    for candidate in (",", "\t", ";"):
        if counts[candidate] > counts[best]:
            best = candidate
    return best


# Files whose delimiter Python's csv.Sniffer must pick as well (pandas
# read_csv(sep=None) and R data.table::fread read both as two columns too).
SNIFFER_AGREES = {"semicolon_two_columns_decimal_comma.csv", "semicolon_answers_with_commas.csv"}


def check_no_joining_marks(name, text):
    for i, ch in enumerate(text):
        if ch in '",;':
            after = text[i + 1] if i + 1 < len(text) else ""
            before = text[i - 1] if i else ""
            if after and (unicodedata.category(after) in ("Mn", "Mc", "Me") or after == "\u200d"):
                sys.exit(f"{name}: a mark joins the character at {i}")
            if before and unicodedata.category(before) == "Cf" and before not in "\ufeff\u200b":
                sys.exit(f"{name}: a format character precedes the character at {i}")


def is_missing(cell):
    return cell.strip().lower() in MISSING


def expected_for(path):
    with open(path, "rb") as f:
        text, encoding = decode(f.read())
    text = text.replace("\r\n", "\n").replace("\r", "\n")
    check_no_joining_marks(os.path.basename(path), text)
    delimiter = detect_delimiter(text)
    if os.path.basename(path) in SNIFFER_AGREES:
        sniffed = csv.Sniffer().sniff(text, delimiters=",\t;").delimiter
        assert sniffed == delimiter, f"{path}: csv.Sniffer picks {sniffed!r}, not {delimiter!r}"
    csv.field_size_limit(sys.maxsize)
    records = [r for r in csv.reader(io.StringIO(text, newline=""), delimiter=delimiter)
               if not (len(r) == 0 or (len(r) == 1 and r[0].strip() == ""))]
    headers = records[0]
    width = len(headers)
    rows, numbers = [], []
    for position, record in enumerate(records[1:], start=2):
        if all(is_missing(cell) for cell in record):
            continue
        rows.append((record + [""] * width)[:width])
        numbers.append(position)
    return {
        "encoding": encoding,
        "delimiter": delimiter,
        "headers": headers,
        "cleanHeaders": [h.replace("\ufeff", "").strip() for h in headers],
        "rows": rows,
        "rowNumbers": numbers,
    }


def main():
    for name in sorted(os.listdir(HERE)):
        if not name.endswith((".csv", ".tsv", ".txt")):
            continue
        expected = expected_for(os.path.join(HERE, name))
        with open(os.path.join(HERE, name + ".expected.json"), "w", encoding="utf-8") as f:
            json.dump(expected, f, ensure_ascii=False, indent=1)
            f.write("\n")
        print(f"{name}: {expected['encoding']}, {expected['delimiter']!r}, {len(expected['rows'])} rows")


if __name__ == "__main__":
    main()
