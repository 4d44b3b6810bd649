#!/usr/bin/python3
# Writes infinite-pandas.csv: the frame of infinite-r.csv as pandas writes it
# (inf, -inf, and an empty cell for NaN).
import pandas as pd

frame = pd.read_csv("infinite-r.csv")
frame.to_csv("infinite-pandas.csv", index=False)
