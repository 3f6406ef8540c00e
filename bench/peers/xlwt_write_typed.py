"""Writes the typed values of xls_export_bench with python3-xlwt, an
independent writer, as the export writes the grid they came from. Usage:

    xlwt_write_typed.py VALUES OUTPUT

VALUES holds one row a line, its cells tab-separated, each cell a kind and
its value: "s:" a string, "n:" a number, "d:" a date number, "b:0"/"b:1" a
Boolean. Reading VALUES is not timed; writing the cells and saving OUTPUT is.
Prints the timed seconds and the process's peak resident bytes.
"""
import resource
import sys
import time

import xlwt


def main():
    with open(sys.argv[1], encoding="utf-8") as source:
        rows = [line.rstrip("\n").split("\t") for line in source]
    start = time.perf_counter()
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("Sheet1")
    date = xlwt.easyxf(num_format_str="yyyy/mm/dd")
    for r, cells in enumerate(rows):
        for c, cell in enumerate(cells):
            kind, value = cell[0], cell[2:]
            if kind == "s":
                sheet.write(r, c, value)
            elif kind == "n":
                sheet.write(r, c, float(value))
            elif kind == "d":
                sheet.write(r, c, float(value), date)
            else:
                sheet.write(r, c, value == "1")
        if r % 4096 == 4095:
            sheet.flush_row_data()
    book.save(sys.argv[2])
    seconds = time.perf_counter() - start
    print(seconds, resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024)


main()
