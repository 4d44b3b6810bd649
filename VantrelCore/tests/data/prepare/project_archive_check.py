#!/usr/bin/python3
"""Checks project_archive.json, a project archive as the engine encodes it
(frozen in ProjectArchiveTests.cpp), against Python's json module.

Run from this folder: /usr/bin/python3 project_archive_check.py   (Python 3.11)
json.loads must read it, and json.dumps(indent=2, sort_keys=True,
ensure_ascii=False) of what it read must give back the very same bytes: the
keys are sorted at every level (the archive's in the order createdAt ...
variableStates), one member per line. Absent state fields are left out, an
empty label is kept, and both dates read with datetime.fromisoformat.
"""
import datetime
import json

with open("project_archive.json", "rb") as f:
    raw = f.read()
archive = json.loads(raw.decode("utf-8"))
again = json.dumps(archive, indent=2, sort_keys=True, ensure_ascii=False).encode("utf-8")
assert again == raw, "not the bytes json.dumps(indent=2, sort_keys=True) writes"
assert list(archive) == ["createdAt", "datasetName", "engineVersion", "headers", "modifiedAt", "rows",
                         "schemaVersion", "settings", "transformationLog", "variableStates"], list(archive)
states = archive["variableStates"]
assert "label" not in states[1] and states[2]["label"] == ""
assert all(key in state for state in states
           for key in ("includeInReliability", "includeInDescriptives", "isReverseCoded", "isUnreliableFlagged"))
for key in ("createdAt", "modifiedAt"):
    assert datetime.datetime.fromisoformat(archive[key]).utcoffset() == datetime.timedelta(0)
print("project_archive.json: the bytes of json.dumps(indent=2, sort_keys=True)")
