#!/usr/bin/env python3
"""Seeds for survey_package_fuzz and field_package_fuzz. Run from this folder:
    python3 make_package_corpus.py
Survey packages are JSON texts (layouts A, B and C, a reference-only package);
field packages are the test fixtures, written by the test-data script with
Python's zipfile; fuzz/make_stored_seeds.py then adds uncompressed copies of
the deflated ones."""

import os
import runpy

HERE = os.path.dirname(os.path.abspath(__file__))
SURVEY = os.path.join(HERE, "corpus", "survey_package")
FIELD = os.path.join(HERE, "corpus", "field_package")
PACKAGES = os.path.join(HERE, "..", "VantrelCore", "tests", "data", "packages")

SURVEY_SEEDS = {
    "columns_objects.vorra": '{"app": "Vantrel Orra", "project": {"title": "Wave 1"}, "data": {"roles": {"id": "identifier"}, '
    '"columns": [{"name": "id", "values": [1, 2, 3]}, {"header": "age", "data": [30.5, null]}, {"values": [true]}]}}',
    "columns_without_cells.vorra": '{"data": {"columns": [{"label": "x"}, {"header": "b"}], "rows": [[1, 2], {"k": 1}, []]}}',
    "headers_rows.vorra": '{"project": {}, "data": {"headers": ["a", 2, null], "rows": [["x", 1e15, -0.5], [[1], {"o": 2}]]}}',
    "column_strings.vorra": '{"data": {"columns": ["a", "b"], "rows": [[1, 2.5], [true, null]]}}',
    "reference_only.vorra": '{"app": "VANTREL", "data": {"source_path": "/data/exports/wave2.csv"}}',
}

os.makedirs(SURVEY, exist_ok=True)
for name, text in SURVEY_SEEDS.items():
    with open(os.path.join(SURVEY, name), "w", encoding="utf-8") as f:
        f.write(text)

os.makedirs(FIELD, exist_ok=True)
cwd = os.getcwd()
os.chdir(FIELD)
try:
    runpy.run_path(os.path.join(PACKAGES, "make_packages.py"), run_name="__main__")
finally:
    os.chdir(cwd)
