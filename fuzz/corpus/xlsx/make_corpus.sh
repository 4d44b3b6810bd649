#!/bin/sh
# Seeds for xlsx_fuzz: the test workbooks, which make_xlsx_fixtures.py writes
# with openpyxl and zipfile (run that first); then fuzz/make_stored_seeds.py
# adds their uncompressed copies.
here=$(dirname "$0")
data="$here/../../../VantrelCore/tests/data/xlsx"
for f in survey codebook_fallback handmade absolute_target broken_sheet no_rels escaping_target; do
  cp "$data/$f.xlsx" "$here/$f.xlsx"
done
