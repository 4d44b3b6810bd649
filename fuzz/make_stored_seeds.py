#!/usr/bin/env python3
"""Writes a stored (uncompressed) copy, "<name>-stored.<ext>", of every seed
archive in the xlsx and field_package corpora that holds deflated entries, so
that the fuzzer's mutations reach the XML and JSON inside instead of breaking
a deflate stream. A copy larger than the targets' longest input (256 KiB) is
left out. Run after the corpora's own scripts:
    /usr/bin/python3 fuzz/make_stored_seeds.py"""

import os
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))

for corpus in ["xlsx", "field_package"]:
    folder = os.path.join(HERE, "corpus", corpus)
    for name in sorted(os.listdir(folder)):
        stem, ext = os.path.splitext(name)
        if stem.endswith("-stored") or ext not in (".xlsx", ".vorrafield"):
            continue
        with zipfile.ZipFile(os.path.join(folder, name)) as source:
            infos = source.infolist()
            if all(info.compress_type == zipfile.ZIP_STORED for info in infos):
                continue
            if sum(info.file_size for info in infos) > 256 * 1024:
                continue
            with zipfile.ZipFile(os.path.join(folder, stem + "-stored" + ext), "w") as target:
                for info in infos:
                    copy = zipfile.ZipInfo(info.filename, info.date_time)
                    copy.compress_type = zipfile.ZIP_STORED
                    copy.external_attr = info.external_attr
                    target.writestr(copy, source.read(info))
