# Writes one-invalid-byte.csv: a UTF-8 survey written by Python's csv module
# in which one byte of one answer is 0xFF, so the file is no longer valid
# UTF-8. Prints where Python's UTF-8 decoder and pandas stop (the reference
# offset and line of the Data Quality screen's import note).
# Run: /usr/bin/python3 make-one-invalid-byte.py   (Python 3.11, pandas 1.5.3)
import csv
import io
import re

import pandas as pd

answers = ["café au lait", "Crème brûlée", "naïve question", "Zoë's reply", "plain text"]
out = io.StringIO()
writer = csv.writer(out)  # lines end in CR LF
writer.writerow(["id", "q1", "q2", "comment"])
for i in range(1, 31):
    writer.writerow([i, (i * 7) % 5 + 1, "" if i % 6 == 0 else (i * 3) % 5 + 1, answers[i % len(answers)]])
data = bytearray(out.getvalue().encode("utf-8"))
marker = b"plain text"
at = data.index(marker, data.index(b"\r\n19,")) + len(b"plain")
data[at] = 0xFF  # the space of "plain text" in the row of id 19
with open("one-invalid-byte.csv", "wb") as f:
    f.write(data)

try:
    bytes(data).decode("utf-8")
except UnicodeDecodeError as e:
    line = len(re.findall(rb"\r\n|\r|\n", bytes(data[: e.start]))) + 1
    print("utf-8 decoder:", e.reason, "at byte offset", e.start, "line", line)
try:
    pd.read_csv("one-invalid-byte.csv")
except UnicodeDecodeError as e:
    print("pandas.read_csv:", e)
print("as cp1252:", bytes(data).decode("cp1252").splitlines()[line - 1])
