* Writes the PSPP fixtures of the SPSS reader tests.
* Run: pspp make-pspp.sps   (GNU PSPP 2.0, Debian package pspp).
SET LOCALE='UTF-8'.
DATA LIST LIST /q1 (F8.0) income (F8.2) city (A12) born (DATE11) code (A4).
BEGIN DATA
1 1200.50 "Zürich" 26-SEP-1994 "ok"
-9 999.00 "Genève" 01-JAN-2000 "NA"
3 -1.00 "Long city name" 29-FEB-2024 "ok"
7 98.00 "" 14-OCT-1582 "x"
END DATA.
STRING essay (A600).
COMPUTE essay = CONCAT(RPAD(city, 300, '-'), '|', RPAD('', 250, 'y'), 'end').
VARIABLE LABELS q1 'Frage 1 – Zufriedenheit' /income 'Einkommen (€)' /essay 'Offene Antwort'.
VALUE LABELS q1 1 'sehr gut' 3 'mittel' -9 'keine Angabe' /code 'ok' 'in Ordnung'.
MISSING VALUES q1 (-9) /income (LO THRU -1, 999) /code ('NA').
SAVE OUTFILE='pspp-compressed.sav' /COMPRESSED.
SAVE OUTFILE='pspp-uncompressed.sav' /UNCOMPRESSED.
