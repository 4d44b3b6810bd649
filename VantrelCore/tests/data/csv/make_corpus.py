#!/usr/bin/env python3
"""Writes the delimited-text corpus: files shaped like the exports researchers
bring (survey tools, Excel, European spreadsheets, hand-edited text files),
in the encodings and line ends those tools use. Deterministic; stdlib only.

    python3 make_corpus.py    # then: python3 make_expected.py
"""
import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))


def write(name, text, encoding="utf-8", newline="\n"):
    data = text.replace("\n", newline).encode(encoding)
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def write_bytes(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


rng = random.Random(20240611)

# 1. Survey export with quoted multi-line open answers, doubled quotes, commas.
write("survey_multiline_comments.csv", '''respondent_id,age,Q1,Q2,Q3,comments
R001,34,4,5,3,"The workshop was useful, but too short."
R002,27,2,,1,"Two points:
1. the room was cold
2. the slides were ""hard to read"""
R003,45,5,5,5,
R004,NA,3,4,,"Line one

Line three after an empty line"
R005,51,1,2,2,"She said ""never again"", then laughed."
''')

# 2. Excel "CSV UTF-8": byte-order mark and CRLF line ends.
write("excel_utf8_bom_crlf.csv", "\ufeff" + '''Participant,Condition,Score,Notes
P01,Control,12.5,
P02,Treatment,14,"late, 10 min"
P03,Treatment,9.75,Über-motivated
P04,Control,,did not finish
''', newline="\r\n")

# 3. European export: semicolons, decimal commas, UTF-8.
write("european_semicolon_decimal_comma.csv", '''Teilnehmer;Alter;Gewicht;Größe;Zufriedenheit
1;34;72,5;1,78;4
2;29;65,0;1,65;5
3;41;;1,82;3
4;38;80,25;1,90;"2;3"
''')

# 4. Windows-1252 export from French Excel (René, Montréal, euro sign, curly quotes).
write("french_windows1252.csv", '''nom;ville;budget;avis
René;Montréal;€ 1200;“très bien”
Zoé;Québec;€ 850;‘correct’ – sans plus
Anaïs;Trois-Rivières;;—
''', encoding="cp1252", newline="\r\n")

# 5. Latin-1 file that Windows-1252 cannot read (it holds the byte 0x81).
write_bytes("latin1_with_undefined_byte.txt",
            "code,label\n1,caf\u00e9\n2,na\u00efve \u0081marker\n3,se\u00f1or\n".encode("latin-1"))

# 6. Tab-separated with quotes around fields that hold tabs.
write("interviews.tsv", '''id\tinterviewer\tduration_min\tsummary
1\tKM\t45\t"Talked about\tcommute and childcare"
2\tJS\t38\tShort answers
3\tKM\t\t"Recording failed; notes only"
''')

# 7. Ragged rows: short and long.
write("ragged_rows.csv", '''a,b,c,d
1,2,3,4
5,6
7,8,9,10,11,12
13
,,,,x
''')

# 8. Blank lines and lines of spaces between records.
write("blank_lines_between_records.csv", '''
name,score

Ann,3
   
Bob,4


Cy,5
\t
''')

# 9. Trailing delimiter on every line (the header's makes a blank header).
write("trailing_delimiters.csv", '''id,group,value,
1,A,10,
2,B,20,
3,A,,
''')

# 10. Quotes in the middle of unquoted fields.
write("quotes_mid_field.csv", '''item,size,remark
monitor,27" screen,ok
cable,6' long,O"Brien's
"quoted"tail,5,"a" b
x, "space first",y
''')

# 11. Unicode names in many scripts, UTF-8 without BOM.
write("unicode_names.csv", '''name,city,note
José Álvarez,Málaga,ñ
Jürgen Groß,Köln,ß
Ольга Иванова,Москва,кириллица
山田太郎,東京,日本語
محمد علي,القاهرة,عربي
Zoë 😀 Smith,"Reykjavík, IS",emoji 👍🏽
''')

# 12. Empty columns and an empty header.
write("empty_columns.csv", '''id,unused,,answer,empty_too
1,,,yes,
2,,,no,
3,,,,
4,,,yes,
''')

# 13. Missing-value markers; rows of only markers are dropped.
write("missing_markers.csv", '''id,q1,q2,q3
1,NA,n/a,4
NA,N/A,-,.
2,missing,3,null
,,,
3,#N/A,nil,Not Answered
''')

# 14. Excel "Unicode Text": UTF-16LE with BOM, tab-separated, CRLF.
write("unicode_text_utf16le.txt", "\ufeff" + '''Name\tAnswer\tScore
Åsa\tJa, gärna\t5
Łukasz\t"Nie; nigdy"\t1
Chloé\tOui\t4
''', encoding="utf-16-le", newline="\r\n")

# 15. Classic Mac line ends (CR only).
write("classic_mac_cr.csv", '''id,mood,energy
1,happy,7
2,"tired
but ok",3
3,calm,5
''', newline="\r")

# 16. Mixed line ends: CRLF, LF and a lone CR.
write_bytes("mixed_line_endings.csv",
            b"id,val\r\n1,a\n2,b\r3,c\r\n4,\"multi\r\nline\"\n5,e")

# 17. Qualtrics-style: three header rows, everything quoted, JSON in cells.
write("qualtrics_style.csv", '''"StartDate","EndDate","Progress","Q1","Q2_TEXT"
"Start Date","End Date","Progress","How satisfied are you?","Anything else?"
"{""ImportId"":""startDate"",""timeZone"":""America/Denver""}","{""ImportId"":""endDate""}","{""ImportId"":""progress""}","{""ImportId"":""QID1""}","{""ImportId"":""QID2_TEXT""}"
"2024-03-01 10:02:11","2024-03-01 10:09:45","100","4","Great course, thanks!"
"2024-03-01 11:15:00","2024-03-01 11:16:02","35","",""
"2024-03-02 09:00:30","2024-03-02 09:12:59","100","2","The ""group work"" part
was confusing."
''')

# 18. Google Forms: timestamps, checkbox answers joined by ", ".
write("google_forms.csv", '''Timestamp,Email Address,Which tools do you use?,How often?,Comments
2024/05/01 9:14:03 AM GMT+2,a@example.org,"SPSS, R",Weekly,
2024/05/01 9:20:41 AM GMT+2,b@example.org,Excel,Daily,"Mostly pivot tables, sometimes charts"
2024/05/02 1:02:00 PM GMT+2,c@example.org,"R, Python, Stata",Monthly,"""R"" for stats"
''')

# 19. No line break after the last record.
write("no_final_newline.csv", "x,y\n1,2\n3,4")

# 20. Utf-16 big-endian with BOM, comma-separated.
write("utf16be_bom.csv", "\ufeff" + "k,v\nα,1\nβ,2\n", encoding="utf-16-be")

# 21. UTF-16LE without a BOM (the NUL pattern of ASCII text).
write("utf16le_no_bom.csv", "id,answer\n1,yes\n2,no\n3,peut-être\n", encoding="utf-16-le")

# 22. One column, no delimiter anywhere (a plain list).
write("single_column_list.txt", '''participant
alpha
beta

gamma
''')

# 23. A wide Likert export: 30 items, 120 respondents, 5 % missing markers.
lines = ["id," + ",".join(f"item_{i:02d}" for i in range(1, 31)) + ",free_text"]
for r in range(1, 121):
    cells = [str(r)]
    for _ in range(30):
        cells.append("NA" if rng.random() < 0.05 else str(rng.randint(1, 5)))
    words = rng.choice(["", "ok", "good, mostly", 'said "fine"', "long answer\nover two lines"])
    if any(c in words for c in ',"\n'):
        words = '"' + words.replace('"', '""') + '"'
    cells.append(words)
    lines.append(",".join(cells))
write("likert_wide.csv", "\n".join(lines) + "\n")

# 24. Spaces around fields and around quoted fields.
write("spaces_around_fields.csv", ''' name , score ,note
 Ann , 3 ,"quoted" 
Bob,4,  "  padded inside  "
''')

# 25. Duplicate and blank headers.
write("duplicate_headers.csv", '''Q1,Q1,Q1 2,,
1,2,3,4,5
6,7,8,9,10
''')

# 26. The same number of commas and semicolons: the comma wins.
write("delimiter_tie.csv", '''a;b,c
1;2,3
''')

# 27. Eight semicolon lines, then comma lines the detection does not read.
write("detection_window.csv",
      "".join(f"{i};x{i}\n" for i in range(8)) + "".join(f"{i},a,b,c,d;e\n" for i in range(8, 20)))

# 28. A line of only delimiters is a record (dropped as wholly missing).
write("lines_of_delimiters.csv", '''a,b,c
,,
1,2,3
, ,
4,5,6
''')

# 29. A LibreOffice-style export: two semicolon columns of decimal commas, so
#     commas outnumber semicolons; every line has exactly one semicolon.
write("semicolon_two_columns_decimal_comma.csv", '''Gewicht;Größe
72,5;1,78
65,0;1,65
80,25;1,90
''')

# 30. Semicolon-separated open answers that contain commas.
write("semicolon_answers_with_commas.csv", '''id;answer
1;good, but slow, and loud
2;fine
3;too long, too warm
''')
