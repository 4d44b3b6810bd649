#!/usr/bin/env python3
"""Writes the large hostile import files that bench/run-hostile-bench measures.

Each file is small on disk and asks an importer for far more memory, time or
temporary-folder space than it holds; the comment above each writer says how.
Run: /usr/bin/python3 make-hostile.py OUTPUT_FOLDER [NAME ...]
(all files when no name is given; existing files are kept).

The ZIP archives are written by hand (zipfile cannot write overlapping or
lying entries); SPSS and Stata files follow the published layouts closely
enough for this system's readers and no further."""

import os
import struct
import sys
import zlib

# ---- ZIP ------------------------------------------------------------------


def deflate_chunks(chunks):
    """Raw deflate of an iterable of byte chunks; returns (data, crc, size)."""
    compressor = zlib.compressobj(9, zlib.DEFLATED, -15)
    out, crc, size = [], 0, 0
    for chunk in chunks:
        crc = zlib.crc32(chunk, crc)
        size += len(chunk)
        out.append(compressor.compress(chunk))
    out.append(compressor.flush())
    return b"".join(out), crc, size


def repeated(piece, count, chunk_pieces=1 << 20):
    """`piece` repeated `count` times, in chunks."""
    block = piece * chunk_pieces
    while count >= chunk_pieces:
        yield block
        count -= chunk_pieces
    if count:
        yield piece * count


def zip_archive(entries):
    """entries: (name, data, method, crc, uncompressed size[, local offset of a
    previous entry whose data this central record shares]). Returns bytes."""
    body, central = bytearray(), bytearray()
    offsets = {}
    for entry in entries:
        name, data, method, crc, size = entry[:5]
        name = name.encode()
        if len(entry) > 5:
            offset = offsets[entry[5]]
        else:
            offset = len(body)
            offsets[name.decode()] = offset
            body += struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, method, 0, 0, crc, len(data), size,
                                len(name), 0) + name + data
        central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0, method, 0, 0, crc, len(data), size,
                               len(name), 0, 0, 0, 0, 0, offset) + name
    count = len(entries)
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, count, count, len(central), len(body), 0)
    return bytes(body + central + end)


def deflated(name, text):
    data, crc, size = deflate_chunks([text])
    return (name, data, 8, crc, size)


WORKBOOK = (b'<workbook xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">'
            b'<sheets><sheet name="Data" sheetId="1" r:id="rId1"/></sheets></workbook>')
RELS = b'<Relationships><Relationship Id="rId1" Target="worksheets/sheet1.xml"/></Relationships>'
SHEET = (b'<worksheet><sheetData><row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c></row>'
         b'<row r="2"><c r="A2"><v>1</v></c><c r="B2"><v>2</v></c></row></sheetData></worksheet>')


def workbook_parts(sheet=SHEET):
    return [deflated("xl/workbook.xml", WORKBOOK), deflated("xl/_rels/workbook.xml.rels", RELS),
            deflated("xl/worksheets/sheet1.xml", sheet)]


# 64 central records share one deflate stream of 256 MiB of zeros (266 KB):
# extracting every entry writes 64 x 256 MiB to the temporary folder.
def xlsx_overlap():
    data, crc, size = deflate_chunks(repeated(b"\0", 256 << 20))
    entries = [("xl/media/image00.bin", data, 8, crc, size)]
    entries += [(f"xl/media/image{i:02}.bin", data, 8, crc, size, "xl/media/image00.bin") for i in range(1, 64)]
    return zip_archive(workbook_parts() + entries)


# One worksheet of 4 GiB - 2 zeros in 4 MB (4 GiB - 1 would mean ZIP64):
# extracted to disk and then read whole into memory.
def xlsx_zeros():
    data, crc, size = deflate_chunks(repeated(b"\0", (4 << 30) - 2))
    return zip_archive(workbook_parts()[:2] + [("xl/worksheets/sheet1.xml", data, 8, crc, size)])


def shared_strings(count):
    data, crc, size = deflate_chunks([b"<sst>", *repeated(b"<si/>", count), b"</sst>"])
    return ("xl/sharedStrings.xml", data, 8, crc, size)


# 80 million empty shared strings (584 KB): 400 MB of XML, gigabytes as a table.
def xlsx_shared_strings():
    return zip_archive(workbook_parts() + [shared_strings(80_000_000)])


# 50 million empty shared strings: within the part budget, refused by the
# table's own budget while it is read.
def xlsx_shared_strings_50m():
    return zip_archive(workbook_parts() + [shared_strings(50_000_000)])


# A header at A1 and XFD1, then 6,200 rows of one cell at XFD, the last
# column: 31 KB whose rows pad to 6,200 x 16,384 cells as they are read.
def xlsx_far_right():
    rows = [b'<row r="1"><c r="A1"><v>1</v></c><c r="XFD1"><v>2</v></c></row>']
    rows += [b'<row r="%d"><c r="XFD%d"><v>1</v></c></row>' % (r, r) for r in range(2, 6202)]
    return zip_archive(workbook_parts(b"<worksheet><sheetData>" + b"".join(rows) + b"</sheetData></worksheet>"))


# ---- Stata (release 118, little-endian) -------------------------------------

SECTIONS = ["stata_data", "map", "variable_types", "varnames", "sortlist", "formats", "value_label_names",
            "variable_labels", "characteristics", "data", "strls", "value_labels", "stata_data_close", "eof"]


def stata(types, names, observations, data, label_names=None, value_labels=b""):
    k = len(types)
    header = (b"<stata_dta><header><release>118</release><byteorder>LSF</byteorder><K>" + struct.pack("<H", k) +
              b"</K><N>" + struct.pack("<Q", observations) + b"</N><label>" + struct.pack("<H", 0) +
              b"</label><timestamp>\x00</timestamp></header>")
    field = lambda text, width: text.encode().ljust(width, b"\0")
    parts = {
        "variable_types": b"<variable_types>" + b"".join(struct.pack("<H", t) for t in types) + b"</variable_types>",
        "varnames": b"<varnames>" + b"".join(field(n, 129) for n in names) + b"</varnames>",
        "value_label_names": b"<value_label_names>" + b"".join(field(n, 129) for n in (label_names or [""] * k)) +
                             b"</value_label_names>",
        "data": b"<data>" + data + b"</data>",
        "value_labels": b"<value_labels>" + value_labels + b"</value_labels>",
    }
    body = bytearray(header)
    map_at = len(body)
    body += b"<map>" + b"\0" * 8 * 14 + b"</map>"
    offsets = [0] * 14
    offsets[1] = map_at
    for name, part in parts.items():
        offsets[SECTIONS.index(name)] = len(body)
        body += part
    offsets[SECTIONS.index("stata_data_close")] = len(body)
    body += b"</stata_dta>"
    offsets[13] = len(body)
    struct.pack_into("<14Q", body, map_at + 5, *offsets)
    return bytes(body)


def lbl(name, offsets, values, text):
    n = len(offsets)
    table = struct.pack("<II", n, len(text)) + struct.pack(f"<{n}I", *offsets) + struct.pack(f"<{n}i", *values) + text
    return b"<lbl>" + struct.pack("<I", len(table)) + name.encode().ljust(129, b"\0") + b"\0" * 3 + table + b"</lbl>"


BYTE = 65530


# One label set of 22,000 entries, all at offset 0 of a 185,000-byte text area
# without a NUL: every entry copies the whole area.
def stata_label_no_nul():
    n = 22_000
    labels = lbl("lab", [0] * n, list(range(n)), b"x" * 185_000)
    return stata([BYTE], ["v"], 1, b"\x01", ["lab"], labels)


# 2,000 variables name one label set of 25,000 entries: copied per variable.
def stata_shared_label_set():
    k, n = 2_000, 25_000
    text = b"".join(b"%d\0" % (j % 10) for j in range(n))
    labels = lbl("lab", [2 * j for j in range(n)], list(range(n)), text)
    return stata([BYTE] * k, [f"v{i}" for i in range(k)], 1, b"\x01" * k, ["lab"] * k, labels)


# 999 zero-width string columns beside one byte column: 99,000 observations of
# one byte each fit the file, and make 99 million cells.
def stata_zero_width():
    k, n = 1_000, 99_000
    return stata([0] * (k - 1) + [BYTE], [f"v{i}" for i in range(k)], n, b"\x01" * n)


# ---- SPSS (uncompressed, little-endian) -------------------------------------


def sav(variable_count, label_sets, cases=1, compressed=False):
    """label_sets: list of (values, variable indexes, 1-based)."""
    header = (b"$FL2" + b"@(#) hostile".ljust(60) +
              struct.pack("<iiiii", 2, variable_count, 1 if compressed else 0, 0, cases) +
              struct.pack("<d", 100.0) + b"01 Jan 24" + b"00:00:00" + b" " * 64 + b"\0" * 3)
    body = bytearray(header)
    for i in range(variable_count):
        fmt = (5 << 16) | (8 << 8)
        body += struct.pack("<iiiiii", 2, 0, 0, 0, fmt, fmt) + f"V{i}".encode().ljust(8)
    for values, indexes in label_sets:
        body += struct.pack("<ii", 3, len(values))
        for value in values:
            text = b"L%d" % value
            body += struct.pack("<dB", value, len(text)) + text.ljust(7)
        body += struct.pack("<ii", 4, len(indexes)) + struct.pack(f"<{len(indexes)}i", *indexes)
    body += struct.pack("<ii", 999, 0)
    if compressed:
        body += bytes([101]) * variable_count * cases  # code 101: the number 1 (bias 100)
    else:
        body += struct.pack("<d", 1.0) * variable_count * cases
    return bytes(body)


# One set of 10,000 labels listed for 5,000 variables: a copy per variable.
def spss_label_per_variable():
    return sav(5_000, [(list(range(10_000)), list(range(1, 5_001)))])


# One set of 20,000 labels listing variable 1 20,000 times: quadratic work.
def spss_repeated_index():
    return sav(1, [(list(range(20_000)), [1] * 20_000)])


# 20 million compressed cases of one variable, one code byte each (20 MB).
def spss_compressed_narrow():
    return sav(1, [], cases=20_000_000, compressed=True)


# ---- Packages -----------------------------------------------------------------


# A manifest of 33 million empty cases (about 100 MB of JSON) in 96 KB.
def field_manifest_bomb():
    manifest = deflate_chunks([b'{"format":"vorrafield","cases":[', *repeated(b"{},", 33_000_000), b"{}]}"])
    return zip_archive([("manifest.json", *manifest[:1], 8, *manifest[1:])])


# A manifest of 88 million empty cases (265 MB of JSON, just within the text a
# package of its size may inflate to) in 257 KB: its parsed form would take
# some 30 times its text.
def field_manifest_near_limit():
    manifest = deflate_chunks([b'{"format":"vorrafield","cases":[', *repeated(b"{},", 88_000_000), b"{}]}"])
    return zip_archive([("manifest.json", *manifest[:1], 8, *manifest[1:])])


# 9,000 cases, each with one metadata key of its own: 9,000 x 9,000 cells.
def field_keys_by_cases():
    cases = b",".join(b'{"metadata":{"k%d":1}}' % i for i in range(9_000))
    return zip_archive([deflated("manifest.json", b'{"format":"vorrafield","cases":[' + cases + b"]}")])


# One column of 4,000 values beside 20,000 columns of one value each: padded
# to 4,000 x 20,001 cells.
def survey_column_padding():
    long = b'{"name":"id","values":[' + b",".join(b"1" for _ in range(4_000)) + b"]}"
    short = b",".join(b'{"values":[1]}' for _ in range(20_000))
    return b'{"app":"Vantrel","data":{"columns":[' + long + b"," + short + b"]}}"


# ---- Delimited text and Numbers ----------------------------------------------


def one_column(megabytes):
    return lambda path: write_chunks(path, [b"x\n", *repeated(b"1\n", megabytes * 500_000)])


# A header of 5 million fields (20 MB) and one data row.
def wide_header(path):
    write_chunks(path, [*repeated(b"abc,", 5_000_000 - 1), b"abc\n1\n"])


# One entry of 256 MiB of zeros (261 KB): within the archive budget, so the
# converter itself meets it.
def numbers_zeros_within_budget():
    data, crc, size = deflate_chunks(repeated(b"\0", 256 << 20))
    return zip_archive([("Index/Document.iwa", data, 8, crc, size)])


# 20 MB of text renamed ".numbers".
def numbers_text(path):
    write_chunks(path, repeated(b"some words, and more words\n", 20_000_000 // 27))


def write_chunks(path, chunks):
    with open(path, "wb") as out:
        for chunk in chunks:
            out.write(chunk)


def bytes_writer(make):
    def write(path):
        with open(path, "wb") as out:
            out.write(make())
    return write


FILES = {
    "xlsx-overlap.xlsx": bytes_writer(xlsx_overlap),
    "xlsx-zeros-4g.xlsx": bytes_writer(xlsx_zeros),
    "xlsx-shared-strings-80m.xlsx": bytes_writer(xlsx_shared_strings),
    "xlsx-shared-strings-50m.xlsx": bytes_writer(xlsx_shared_strings_50m),
    "xlsx-far-right.xlsx": bytes_writer(xlsx_far_right),
    "stata-label-no-nul.dta": bytes_writer(stata_label_no_nul),
    "stata-shared-label-set.dta": bytes_writer(stata_shared_label_set),
    "stata-zero-width.dta": bytes_writer(stata_zero_width),
    "spss-label-per-variable.sav": bytes_writer(spss_label_per_variable),
    "spss-repeated-index.sav": bytes_writer(spss_repeated_index),
    "spss-compressed-narrow.sav": bytes_writer(spss_compressed_narrow),
    "field-manifest-bomb.vorrafield": bytes_writer(field_manifest_bomb),
    "field-manifest-near-limit.vorrafield": bytes_writer(field_manifest_near_limit),
    "field-keys-by-cases.vorrafield": bytes_writer(field_keys_by_cases),
    "survey-column-padding.vorra": bytes_writer(survey_column_padding),
    "csv-one-column-40mb.csv": one_column(40),
    "csv-one-column-200mb.csv": one_column(200),
    "csv-wide-header.csv": wide_header,
    "numbers-zeros.numbers": bytes_writer(xlsx_zeros),
    "numbers-zeros-256m.numbers": bytes_writer(numbers_zeros_within_budget),
    "numbers-text.numbers": numbers_text,
}


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    names = sys.argv[2:] or list(FILES)
    os.makedirs(folder, exist_ok=True)
    for name in names:
        path = os.path.join(folder, name)
        if not os.path.exists(path):
            FILES[name](path + ".part")
            os.replace(path + ".part", path)
        print(f"{os.path.getsize(path):>12,}  {name}")


if __name__ == "__main__":
    main()
