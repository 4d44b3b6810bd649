#!/usr/bin/python3
"""Reference archives for the field package's ZIP kit, made and checked with
Python's zipfile and Info-ZIP's unzip (Debian: python3, unzip).

  stored.zip      zipfile, ZIP_STORED, zero time and date, "made by" 20 on
                  system 0: the exact bytes the kit's writer must produce for
                  the same entries; checked with testzip() and `unzip -t`.
  deflated.zip    the same entries, ZIP_DEFLATED.
  streamed.zip    the same entries, ZIP_DEFLATED, written to an unseekable
                  stream: sizes 0 in the local headers, data descriptors.

Run from this folder: /usr/bin/python3 make-zip-fixtures.py
"""
import io
import subprocess
import zipfile

# Kept in step with the entries of the ZIP kit's tests.
ENTRIES = [
    ("manifest.json", b'{\n  "format": "vantrel.vorrafield"\n}'),
    ("audio/take one.m4a", bytes(range(256)) + b"PK\x03\x04 inside stored data" + bytes(range(255, -1, -1))),
    ("media/empty.txt", b""),
    ("artifacts/photo.jpg", b"\xff\xd8\xff" + b"jpeg" * 300),
]


class ZeroAttributes(int):
    """External attributes 0 that zipfile does not replace by 0o600 << 16."""

    def __bool__(self):
        return True


def info(name, compress_type):
    zinfo = zipfile.ZipInfo(name, date_time=(1980, 0, 0, 0, 0, 0))
    zinfo.create_system = 0
    zinfo.create_version = 20
    zinfo.compress_type = compress_type
    zinfo.external_attr = ZeroAttributes(0)
    return zinfo


def write(target, compress_type):
    with zipfile.ZipFile(target, "w") as archive:
        for name, data in ENTRIES:
            archive.writestr(info(name, compress_type), data)


class Unseekable(io.RawIOBase):
    def __init__(self):
        self.buffer = bytearray()

    def writable(self):
        return True

    def write(self, data):
        self.buffer += data
        return len(data)


def check(path):
    with zipfile.ZipFile(path) as archive:
        assert archive.testzip() is None, path
        assert [(i.filename, archive.read(i)) for i in archive.infolist()] == ENTRIES, path
    subprocess.run(["unzip", "-tq", path], check=True)


write("stored.zip", zipfile.ZIP_STORED)
write("deflated.zip", zipfile.ZIP_DEFLATED)
stream = Unseekable()
write(stream, zipfile.ZIP_DEFLATED)
with open("streamed.zip", "wb") as out:
    out.write(stream.buffer)
for path in ("stored.zip", "deflated.zip", "streamed.zip"):
    check(path)
