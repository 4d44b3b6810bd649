#!/usr/bin/env python3
"""Seed archives for zip_fuzz, written with Python's zipfile (run: /usr/bin/python3 make_corpus.py)."""
import io
import zipfile

T = (2024, 1, 2, 3, 4, 6)


def archive(path, entries, comment=b""):
    with zipfile.ZipFile(path, "w") as z:
        for name, data, method in entries:
            i = zipfile.ZipInfo(name, T)
            i.compress_type = method
            z.writestr(i, data)
        z.comment = comment


S, D = zipfile.ZIP_STORED, zipfile.ZIP_DEFLATED
archive("stored.zip", [("a.txt", b"hello", S), ("dir/", b"", S), ("dir/b.txt", b"world", S)])
archive("deflated.zip", [("manifest.json", b'{"cases": [1, 2, 3]}' * 20, D), ("empty", b"", D)])
archive("comment.zip", [("x.txt", b"x", S)], comment=b"PK\x05\x06" + b"\x00" * 18)
archive("names.zip", [("../up.txt", b"u", S), ("/abs", b"a", S), (".", b"d", S), ("a//b", b"b", S)])
archive("bzip2.zip", [("b.txt", b"bzip2 " * 20, zipfile.ZIP_BZIP2)])
archive("empty.zip", [])

buffer = io.BytesIO()


class Unseekable(io.RawIOBase):
    def writable(self):
        return True

    def write(self, b):
        return buffer.write(b)


with zipfile.ZipFile(Unseekable(), "w") as z:
    z.writestr(zipfile.ZipInfo("manifest.json", T), b'{"streamed": true}')
open("streamed.zip", "wb").write(buffer.getvalue())
