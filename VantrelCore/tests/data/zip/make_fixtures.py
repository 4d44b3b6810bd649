#!/usr/bin/env python3
"""Writes the ZIP test archives with Python's zipfile (run: /usr/bin/python3 make_fixtures.py).

Some archives are patched after writing to declare sizes the data cannot have;
each patch is described where it is made.  The reference listings in the tests
come from zipfile itself (see the comments at each fixture)."""
import io
import struct
import zipfile

FIXED_TIME = (2024, 1, 2, 3, 4, 6)


def info(name, method=zipfile.ZIP_STORED):
    i = zipfile.ZipInfo(name, FIXED_TIME)
    i.compress_type = method
    i.external_attr = 0o644 << 16
    return i


def write(path, entries, comment=b""):
    with zipfile.ZipFile(path, "w") as z:
        for name, data, method in entries:
            z.writestr(info(name, method), data)
        z.comment = comment


def csv_text():
    rows = ["id,score,group"] + [f"{i},{(i * 37) % 101},g{i % 3}" for i in range(1, 2001)]
    return ("\n".join(rows) + "\n").encode()


def patch_sizes(path, name, uncompressed):
    """Sets the uncompressed size of `name` in its local header and central record."""
    data = bytearray(open(path, "rb").read())
    with zipfile.ZipFile(path) as z:
        zi = z.getinfo(name)
    struct.pack_into("<I", data, zi.header_offset + 22, uncompressed)
    cd = data.rfind(b"PK\x01\x02")
    while cd >= 0:
        n = struct.unpack_from("<H", data, cd + 28)[0]
        if bytes(data[cd + 46:cd + 46 + n]) == name.encode():
            struct.pack_into("<I", data, cd + 24, uncompressed)
        cd = data.rfind(b"PK\x01\x02", 0, cd)
    open(path, "wb").write(bytes(data))


csv = csv_text()
open("content.csv", "wb").write(csv)

# Stored, deflated, empty entries, a folder entry and a doubled slash.
write("mixed.zip", [
    ("readme.txt", b"hello, archive\n", zipfile.ZIP_STORED),
    ("data/", b"", zipfile.ZIP_STORED),
    ("data/content.csv", csv, zipfile.ZIP_DEFLATED),
    ("data//double.txt", b"double slash", zipfile.ZIP_STORED),
    ("empty-stored.txt", b"", zipfile.ZIP_STORED),
    ("empty-deflated.txt", b"", zipfile.ZIP_DEFLATED),
    ("caf\u00e9.txt", "caf\u00e9".encode(), zipfile.ZIP_DEFLATED),
])

write("empty.zip", [])

# The comment holds a complete end record claiming no entries; being nearest the
# end of the file it is the one taken (zipfile.ZipFile("comment.zip").namelist() == [],
# and `unzip -l comment.zip` says "zipfile is empty").
fake_end = b"PK\x05\x06" + b"\x00" * 18
write("comment.zip", [("inside.txt", b"inside", zipfile.ZIP_STORED)], comment=b"note " + fake_end + b" end")
# A signature within the last 21 bytes cannot start a whole record and is passed over
# (`unzip -l comment-tail.zip` lists "inside.txt"; zipfile refuses this archive).
write("comment-tail.zip", [("inside.txt", b"inside", zipfile.ZIP_STORED)], comment=b"tail PK\x05\x06")

# One refused name per archive, each after a harmless entry.
hostile = {
    "escape-dotdot.zip": "../evil.txt",
    "escape-nested-dotdot.zip": "a/../../evil.txt",
    "escape-absolute.zip": "/x",
    "escape-dot.zip": ".",
    "escape-empty.zip": "",
}
for path, name in hostile.items():
    write(path, [("first.txt", b"first", zipfile.ZIP_STORED), (name, b"evil", zipfile.ZIP_STORED)])

# A harmless-looking name that a symbolic link already in the destination would
# lead elsewhere.
write("through-link.zip", [("link/evil.txt", b"evil", zipfile.ZIP_STORED)])

# Method 12 (bzip2).
write("bzip2.zip", [("b.txt", b"bzip2 data " * 10, zipfile.ZIP_BZIP2)])

# Declared sizes the stream does not match: one more byte than it holds, one fewer.
write("short.zip", [("short.csv", csv, zipfile.ZIP_DEFLATED)])
patch_sizes("short.zip", "short.csv", len(csv) + 1)
write("long.zip", [("long.csv", csv, zipfile.ZIP_DEFLATED)])
patch_sizes("long.zip", "long.csv", len(csv) - 1)
# A few compressed bytes declaring almost 4 GiB.
write("bomb.zip", [("bomb.bin", b"\x00" * 1000, zipfile.ZIP_DEFLATED)])
patch_sizes("bomb.zip", "bomb.bin", 0xFFFFFFF0)

# Two entries of one name, and a deflated manifest.
write("store.zip", [
    ("media/a.bin", bytes(range(256)) * 4, zipfile.ZIP_STORED),
    ("manifest.json", b'{"first": true}', zipfile.ZIP_DEFLATED),
    ("manifest.json", b'{"second": true}', zipfile.ZIP_STORED),
])

# Written to a stream that cannot seek: sizes sit in data descriptors and the
# local headers say 0.
buffer = io.BytesIO()


class Unseekable(io.RawIOBase):
    def writable(self):
        return True

    def write(self, b):
        return buffer.write(b)


with zipfile.ZipFile(Unseekable(), "w") as z:
    z.writestr(info("manifest.json", zipfile.ZIP_DEFLATED), b'{"streamed": true}')
open("streamed.zip", "wb").write(buffer.getvalue())
