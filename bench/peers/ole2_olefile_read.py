"""Reads the "Workbook" stream of a compound document with olefile the way the
record layer reads it, for the side-by-side figures of ole2_bench: a 4-byte
record header, then the record body, until fewer than four bytes are left.
Usage:

    ole2_olefile_read.py FILE

Times opening the document and reading the stream, and prints the seconds
and the MB/s of the stream.
"""
import struct
import sys
import time

import olefile


def main():
    start = time.perf_counter()
    with olefile.OleFileIO(sys.argv[1]) as ole:
        stream = ole.openstream("Workbook")
        size = ole.get_size("Workbook")
        position = 0
        while size - position >= 4:
            header = stream.read(4)
            body = min(struct.unpack_from("<H", header, 2)[0], size - position - 4)
            stream.read(body)
            position += 4 + body
        stream.read(size - position)
    seconds = time.perf_counter() - start
    print(f"{seconds:.6f} {size / 1e6 / seconds:.1f}")


main()
