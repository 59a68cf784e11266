#!/usr/bin/env python3
"""Gives a HEIF file's primary picture a rotation (irot) or mirror (imir) property, as phones
write them; heif-enc writes neither. Usage: add-heif-transform.py IN OUT irot|imir VALUE"""
import struct
import sys

src, dst, kind, value = sys.argv[1], sys.argv[2], sys.argv[3].encode(), int(sys.argv[4])
data = bytearray(open(src, "rb").read())


def boxes(start, end):
    """(type, start, header length, size) of each box in data[start:end]."""
    at = start
    while at < end:
        size, name = struct.unpack(">I4s", data[at:at + 8])
        yield name, at, 8, size
        at += size


def child(start, end, name):
    return next(b for b in boxes(start, end) if b[0] == name)


_, meta, _, meta_size = child(0, len(data), b"meta")
inner = meta + 12  # a full box: version and flags
_, pitm, _, _ = child(inner, meta + meta_size, b"pitm")
primary = struct.unpack(">H", data[pitm + 12:pitm + 14])[0]
_, iprp, _, iprp_size = child(inner, meta + meta_size, b"iprp")
_, ipco, _, ipco_size = child(iprp + 8, iprp + iprp_size, b"ipco")
_, ipma, _, ipma_size = child(iprp + 8, iprp + iprp_size, b"ipma")
properties = sum(1 for _ in boxes(ipco + 8, ipco + ipco_size))

# The new property goes at the end of ipco, its association at the end of the primary's list.
prop = struct.pack(">I4sB", 9, kind, value)
version, flags = data[ipma + 8], int.from_bytes(data[ipma + 9:ipma + 12], "big")
at = ipma + 12
count = struct.unpack(">I", data[at:at + 4])[0]
at += 4
insert_at = None
for _ in range(count):
    if version < 1:
        item = struct.unpack(">H", data[at:at + 2])[0]
        at += 2
    else:
        item = struct.unpack(">I", data[at:at + 4])[0]
        at += 4
    n = data[at]
    count_at = at
    at += 1 + n * (2 if flags & 1 else 1)
    if item == primary:
        insert_at, primary_count_at = at, count_at
index = properties + 1
association = struct.pack(">H", 0x8000 | index) if flags & 1 else bytes([0x80 | index])
grown = len(prop) + len(association)

# Data after the meta box moves on by what was added: the item locations follow.
_, iloc, _, iloc_size = child(inner, meta + meta_size, b"iloc")
v = data[iloc + 8]
sizes = data[iloc + 12:iloc + 14]
offset_size, length_size = sizes[0] >> 4, sizes[0] & 15
base_size, index_size = sizes[1] >> 4, (sizes[1] & 15 if v in (1, 2) else 0)
at = iloc + 14
items = struct.unpack(">H" if v < 2 else ">I", data[at:at + (2 if v < 2 else 4)])[0]
at += 2 if v < 2 else 4


def shift(at, size):
    if size:
        old = int.from_bytes(data[at:at + size], "big")
        if old >= meta + meta_size:
            data[at:at + size] = (old + grown).to_bytes(size, "big")


for _ in range(items):
    at += 2 if v < 2 else 4
    method = 0
    if v in (1, 2):
        method = struct.unpack(">H", data[at:at + 2])[0] & 15
        at += 2
    at += 2  # data reference index
    if method == 0:
        shift(at, base_size)
    at += base_size
    extents = struct.unpack(">H", data[at:at + 2])[0]
    at += 2
    for _ in range(extents):
        at += index_size
        if method == 0 and not base_size:
            shift(at, offset_size)
        at += offset_size + length_size

data[insert_at:insert_at] = association
data[primary_count_at] += 1
data[ipco + ipco_size:ipco + ipco_size] = prop
for box, grow in ((meta, grown), (iprp, grown), (ipco, len(prop))):
    size = struct.unpack(">I", data[box:box + 4])[0]
    data[box:box + 4] = struct.pack(">I", size + grow)
# ipma lies after ipco, so it has moved on by the new property.
ipma += len(prop)
size = struct.unpack(">I", data[ipma:ipma + 4])[0]
data[ipma:ipma + 4] = struct.pack(">I", size + len(association))
open(dst, "wb").write(data)
