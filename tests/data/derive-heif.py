#!/usr/bin/env python3
"""Writes a HEIF file whose primary picture is a grid or an overlay put together from the coded
picture of another HEIF file, as phones write large photos, with the canvas and the parts the
arguments give, whether a decoder can make sense of them or not. heif-enc writes neither.

Usage: derive-heif.py IN OUT grid|iovl WIDTH HEIGHT [--rows R --columns C] [--ispe W H]
                      [--part ID]... [--extra TYPE]
The coded picture of IN is item 1; the grid or overlay is item 2; --part names the items it is
made of (item 1 when none is given; an item that is not there is a missing part); --extra adds
item 3 of the given type, with a few bytes of data; --ispe gives item 2 a declared size of its
own, which may disagree with its canvas."""
import argparse
import struct

ap = argparse.ArgumentParser()
ap.add_argument("src")
ap.add_argument("dst")
ap.add_argument("kind", choices=["grid", "iovl"])
ap.add_argument("width", type=int)
ap.add_argument("height", type=int)
ap.add_argument("--rows", type=int, default=1)
ap.add_argument("--columns", type=int, default=1)
ap.add_argument("--ispe", type=int, nargs=2)
ap.add_argument("--part", type=int, action="append")
ap.add_argument("--extra")
args = ap.parse_args()
data = open(args.src, "rb").read()


def boxes(start, end):
    at = start
    while at < end:
        size, name = struct.unpack(">I4s", data[at:at + 8])
        yield name, at, size
        at += size


def child(start, end, name):
    return next(b for b in boxes(start, end) if b[0] == name)


def box(name, body):
    return struct.pack(">I4s", 8 + len(body), name) + body


def full(name, version, flags, body):
    return box(name, bytes([version]) + flags.to_bytes(3, "big") + body)


# The source's primary coded picture: its data and its properties.
brands = child(0, len(data), b"ftyp")
ftyp = data[brands[1]:brands[1] + brands[2]]
_, meta, meta_size = child(0, len(data), b"meta")
inner = meta + 12
_, pitm, _ = child(inner, meta + meta_size, b"pitm")
primary = struct.unpack(">H", data[pitm + 12:pitm + 14])[0]
_, iprp, iprp_size = child(inner, meta + meta_size, b"iprp")
_, ipco, ipco_size = child(iprp + 8, iprp + iprp_size, b"ipco")
_, ipma, _ = child(iprp + 8, iprp + iprp_size, b"ipma")
properties = [data[at:at + size] for _, at, size in boxes(ipco + 8, ipco + ipco_size)]
version, flags = data[ipma + 8], int.from_bytes(data[ipma + 9:ipma + 12], "big")
at = ipma + 16
mine = []
for _ in range(struct.unpack(">I", data[ipma + 12:ipma + 16])[0]):
    item = struct.unpack(">H" if version < 1 else ">I", data[at:at + (2 if version < 1 else 4)])[0]
    at += 2 if version < 1 else 4
    n = data[at]
    at += 1
    for _ in range(n):
        index = (struct.unpack(">H", data[at:at + 2])[0] & 0x7FFF) if flags & 1 else data[at] & 0x7F
        at += 2 if flags & 1 else 1
        if item == primary:
            mine.append(index)
_, iinf, iinf_size = child(inner, meta + meta_size, b"iinf")
coded_type = None
for name, at, size in boxes(iinf + 14, iinf + iinf_size):
    if struct.unpack(">H", data[at + 12:at + 14])[0] == primary:
        coded_type = data[at + 16:at + 20]
_, iloc, _ = child(inner, meta + meta_size, b"iloc")
v = data[iloc + 8]
sizes = data[iloc + 12:iloc + 14]
offset_size, length_size, base_size = sizes[0] >> 4, sizes[0] & 15, sizes[1] >> 4
index_size = sizes[1] & 15 if v in (1, 2) else 0
at = iloc + 14
count = struct.unpack(">H", data[at:at + 2])[0]
at += 2
coded = b""
for _ in range(count):
    item = struct.unpack(">H", data[at:at + 2])[0]
    at += 2
    if v in (1, 2):
        at += 2
    at += 2
    base = int.from_bytes(data[at:at + base_size], "big") if base_size else 0
    at += base_size
    extents = struct.unpack(">H", data[at:at + 2])[0]
    at += 2
    for _ in range(extents):
        at += index_size
        off = int.from_bytes(data[at:at + offset_size], "big")
        at += offset_size
        length = int.from_bytes(data[at:at + length_size], "big")
        at += length_size
        if item == primary:
            coded += data[base + off:base + off + length]

# The derived picture's data, in idat: a grid's rows and columns, or an overlay's fill and
# the place of each part, then the canvas.
parts = args.part or [1]
wide = args.width > 0xFFFF or args.height > 0xFFFF
canvas = struct.pack(">II" if wide else ">HH", args.width, args.height)
if args.kind == "grid":
    derived = bytes([0, 1 if wide else 0, args.rows - 1, args.columns - 1]) + canvas
else:
    derived = bytes([0, 1 if wide else 0]) + b"\0\0\0\0\0\0\xff\xff" + canvas
    derived += b"".join(struct.pack(">ii" if wide else ">hh", 0, 0) for _ in parts)
extra = b"\x01\x02\x03\x04"

# Properties: the coded picture's own, then the derived picture's declared size.
props = list(properties)
derived_props = []
if args.ispe:
    props.append(full(b"ispe", 0, 0, struct.pack(">II", *args.ispe)))
    derived_props.append(len(props))
ipco_new = box(b"ipco", b"".join(props))
assoc = [(1, mine), (2, derived_props)]
ipma_new = full(b"ipma", 0, 0, struct.pack(">I", len(assoc)) + b"".join(
    struct.pack(">HB", item, len(ps)) + bytes(ps)
    for item, ps in assoc))
infe = [full(b"infe", 2, 0, struct.pack(">HH4s", 1, 0, coded_type) + b"\0"),
        full(b"infe", 2, 0, struct.pack(">HH4s", 2, 0, args.kind.encode()) + b"\0")]
if args.extra:
    infe.append(full(b"infe", 2, 0, struct.pack(">HH4s", 3, 0, args.extra.encode()) + b"\0"))
iinf_new = full(b"iinf", 0, 0, struct.pack(">H", len(infe)) + b"".join(infe))
iref_new = full(b"iref", 0, 0, box(b"dimg", struct.pack(">HH", 2, len(parts)) +
                                   b"".join(struct.pack(">H", p) for p in parts)))
hdlr = full(b"hdlr", 0, 0, b"\0\0\0\0pict" + b"\0" * 12 + b"\0")
idat = box(b"idat", derived + (extra if args.extra else b""))


def build(mdat_at):
    entries = [(1, 0, mdat_at + 8, len(coded)), (2, 1, 0, len(derived))]
    if args.extra:
        entries.append((3, 1, len(derived), len(extra)))
    body = struct.pack(">BB", 0x44, 0x00) + struct.pack(">H", len(entries))
    for item, method, off, length in entries:
        body += struct.pack(">HHHHII", item, method, 0, 1, off, length)
    iloc_new = full(b"iloc", 1, 0, body)
    return full(b"meta", 0, 0, hdlr + full(b"pitm", 0, 0, struct.pack(">H", 2)) + iloc_new +
                iinf_new + iref_new + box(b"iprp", ipco_new + ipma_new) + idat)


meta_new = build(0)
meta_new = build(len(ftyp) + len(meta_new))
open(args.dst, "wb").write(ftyp + meta_new + box(b"mdat", coded))
