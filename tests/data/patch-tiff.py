#!/usr/bin/env python3
"""Damages a TIFF as the files that fooled the loader were damaged. Usage:
patch-tiff.py IN OUT strips N   the directory lists N strips, whatever the picture needs
patch-tiff.py IN OUT damage     24 bytes a third of the way into the first strip flipped"""
import struct, sys
src, dst, op = sys.argv[1], sys.argv[2], sys.argv[3]
d = bytearray(open(src, 'rb').read())
e = '>' if d[:2] == b'MM' else '<'
ifd = struct.unpack(e + 'I', d[4:8])[0]
n = struct.unpack(e + 'H', d[ifd:ifd + 2])[0]
tags = {}
for i in range(n):
    at = ifd + 2 + 12 * i
    tag, typ, cnt = struct.unpack(e + 'HHI', d[at:at + 8])
    tags[tag] = (at, typ, cnt)
def values(tag):
    at, typ, cnt = tags[tag]
    w = 2 if typ == 3 else 4
    where = at + 8 if cnt * w <= 4 else struct.unpack(e + 'I', d[at + 8:at + 12])[0]
    return [struct.unpack(e + ('H' if w == 2 else 'I'), d[where + w * k:where + w * k + w])[0] for k in range(cnt)]
if op == 'strips':
    for tag in (273, 279):
        at = tags[tag][0]
        d[at + 4:at + 8] = struct.pack(e + 'I', int(sys.argv[4]))
elif op == 'damage':
    off, cnt = values(273)[0], values(279)[0]
    for k in range(off + cnt // 3, off + cnt // 3 + 24):
        d[k] ^= 0x5A
open(dst, 'wb').write(d)
