# Writes python3's cp932 codec as binary tables for the encoding tests:
# for every two bytes 00 00 .. FF FF, their decoding (errors replaced) as a
# count of UTF-16 code units and the units, little-endian; then for every BMP
# character U+0000 .. U+FFFF its code, two bytes big-endian (single-byte codes
# as 00 xx), FF FF where the codec has none.
import struct
import sys

out = bytearray()
for lead in range(256):
    for trail in range(256):
        text = bytes([lead, trail]).decode("cp932", "replace").encode("utf-16-le")
        out += bytes([len(text) // 2]) + text
for cp in range(0x10000):
    try:
        code = int.from_bytes(chr(cp).encode("cp932"), "big") if not 0xD800 <= cp < 0xE000 else 0xFFFF
    except UnicodeEncodeError:
        code = 0xFFFF
    out += struct.pack(">H", code)
sys.stdout.buffer.write(out)
