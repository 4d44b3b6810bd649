#!/usr/bin/python3
"""The file-name form of field study titles, by Python's re and str:
re.sub(r"[^a-z0-9]+", "-", title.strip().lower()).strip("-")[:64], or
"orra-field-study" when nothing is left. Writes safe-names.json.
Run from this folder: /usr/bin/python3 make-safe-names.py
"""
import json
import re

TITLES = [
    "Untitled Mixed Methods Study",
    "  \u00c9tude 2024: Pilot!  ",
    "!!! ??? ...",
    "",
    " \t\n ",
    "Harbour\tStudy\nWave\u00a02",
    "a--b__c  d",
    "M\u00fcnchen 2026 \u2014 Pflege",
    "\u0130stanbul field work",
    "\u03a3\u0391\u03a3 Athens",
    "x" * 63 + " tail that is cut",
    "y" * 70,
    "-leading and trailing-",
    "Caf\u00e9 \U0001F600 study",
]


def safe(title):
    name = re.sub(r"[^a-z0-9]+", "-", title.strip().lower()).strip("-")
    return name[:64] if name else "orra-field-study"


with open("safe-names.json", "w", encoding="utf-8") as out:
    json.dump([{"title": t, "name": safe(t)} for t in TITLES], out, ensure_ascii=False, indent=1)
