#!/usr/bin/python3
"""Checks project_manifest.json, the folder package's manifest as the engine
writes it (frozen in VantrelPackageLayoutTests.cpp), with Python's own readers.

Run from this folder: /usr/bin/python3 package_manifest_check.py   (Python 3.11)
json.loads must read it, its keys must be the four in sorted order, the date
must read with datetime.fromisoformat as 1 March 2025, 09:30:00 UTC, and no
line break may follow the closing brace.
"""
import datetime
import json

with open("project_manifest.json", "rb") as f:
    raw = f.read()
manifest = json.loads(raw.decode("utf-8"))
assert list(manifest) == ["createdAt", "datasetMode", "engineVersion", "projectName"], list(manifest)
assert list(manifest) == sorted(manifest)
created = datetime.datetime.fromisoformat(manifest["createdAt"])
assert created == datetime.datetime(2025, 3, 1, 9, 30, tzinfo=datetime.timezone.utc), created
assert manifest["datasetMode"] == "pointer"
assert manifest["engineVersion"] == "Vantrel native 0.1.0"
assert not raw.endswith(b"\n")
print("project_manifest.json: read by json and datetime.fromisoformat:", created.isoformat())
