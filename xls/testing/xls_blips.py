#!/usr/bin/python3
# Prints the pictures of an .xls file's picture store as an independent
# reader sees them: one line "<kind> <sha1>" per picture (kind emf, wmf, pict,
# jpeg, png, dib or tiff; the sha1 of the picture's bytes, a metafile's
# inflated), sorted. Reads the drawing group records of the "Workbook" stream
# with olefile and walks the Office drawing records by their published layout.
import hashlib
import struct
import sys
import zlib

import olefile

KINDS = {0xF01A: "emf", 0xF01B: "wmf", 0xF01C: "pict", 0xF01D: "jpeg", 0xF02A: "jpeg",
         0xF01E: "png", 0xF01F: "dib", 0xF029: "tiff"}
# The instance of a blip with one UID; with two it is one more.
ONE_UID = {0xF01A: 0x3D4, 0xF01B: 0x216, 0xF01C: 0x542, 0xF01D: 0x46A, 0xF02A: 0x6E2,
           0xF01E: 0x6E0, 0xF01F: 0x7A8, 0xF029: 0x6E4}


def group_bytes(stream):
    data, offset, previous = b"", 0, None
    while offset + 4 <= len(stream):
        rid, size = struct.unpack_from("<HH", stream, offset)
        body = stream[offset + 4:offset + 4 + size]
        offset += 4 + size
        if rid == 0x00EB or (rid == 0x003C and previous == 0x00EB):
            data += body
            previous = 0x00EB
        else:
            previous = rid
        if rid == 0x000A and data:  # the globals end at their EOF
            break
    return data


def walk(buf, pos, end, out):
    while pos + 8 <= end:
        ver_inst, kind, length = struct.unpack_from("<HHI", buf, pos)
        body = pos + 8
        if ver_inst & 0xF == 0xF:
            walk(buf, body, body + length, out)
        elif kind == 0xF007:  # a store entry, its blip after 36 bytes
            walk(buf, body + 36, body + length, out)
        elif kind in KINDS:
            uids = 2 if (ver_inst >> 4) == ONE_UID[kind] + 1 else 1
            start = body + 16 * uids
            if kind in (0xF01A, 0xF01B, 0xF01C):
                size, = struct.unpack_from("<I", buf, start + 28)
                stored = buf[start + 34:start + 34 + size]
                picture = zlib.decompress(stored) if buf[start + 32] == 0 else stored
            else:
                picture = buf[start + 1:body + length]
            out.append(f"{KINDS[kind]} {hashlib.sha1(picture).hexdigest()}")
        pos = body + length


stream = olefile.OleFileIO(sys.argv[1]).openstream("Workbook").read()
data = group_bytes(stream)
lines = []
walk(data, 0, len(data), lines)
print("\n".join(sorted(lines)))
