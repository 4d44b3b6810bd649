#!/bin/sh
# Seeds for spss_fuzz: the reader's test fixtures, written by R haven and GNU
# PSPP (see VantrelCore/tests/data/spss/make-fixtures.R and make-pspp.sps).
set -e
here=$(cd "$(dirname "$0")" && pwd)
data="$here/../../../VantrelCore/tests/data/spss"
(cd "$data" && Rscript make-fixtures.R >/dev/null && pspp make-pspp.sps >/dev/null)
cp "$data"/*.sav "$here"/
