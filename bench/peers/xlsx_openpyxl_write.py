"""Writes the typed values of xlsx_export_bench with python3-openpyxl in
write-only mode, an independent writer, as our save writes the grid they
came from. Usage:

    xlsx_openpyxl_write.py VALUES OUTPUT

VALUES holds one row a line, its cells tab-separated, each cell its kind,
number format code and value separated by U+001F: kind "s" a string, "n" a
number, "b" a Boolean ("0"/"1"); an empty format is General. Reading VALUES
is not timed; writing the cells and saving OUTPUT is. Prints the timed
seconds and the process's peak resident bytes.
"""
import resource
import sys
import time

import openpyxl
from openpyxl.cell import WriteOnlyCell


def main():
    with open(sys.argv[1], encoding="utf-8") as source:
        rows = [[cell.split("\x1f") for cell in line.rstrip("\n").split("\t")] for line in source]
    start = time.perf_counter()
    book = openpyxl.Workbook(write_only=True)
    sheet = book.create_sheet("Sheet1")
    for cells in rows:
        out = []
        for kind, code, value in cells:
            if kind == "s":
                value = value
            elif kind == "n":
                value = float(value)
            else:
                value = value == "1"
            if code:
                cell = WriteOnlyCell(sheet, value=value)
                cell.number_format = code
                out.append(cell)
            else:
                out.append(value)
        sheet.append(out)
    book.save(sys.argv[2])
    seconds = time.perf_counter() - start
    print(seconds, resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024)


main()
