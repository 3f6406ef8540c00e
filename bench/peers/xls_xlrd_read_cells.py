"""Reads every cell value of the first sheet of an .xls file with xlrd, for
the side-by-side figures of worksheet_bench. Usage:

    xls_xlrd_read_cells.py FILE

Times opening the workbook and reading the values, and prints the seconds and
the cells per second.
"""
import sys
import time

import xlrd


def main():
    start = time.perf_counter()
    book = xlrd.open_workbook(sys.argv[1])
    sheet = book.sheet_by_index(0)
    cells = 0
    for row in range(sheet.nrows):
        for col in range(sheet.ncols):
            sheet.cell_value(row, col)
            cells += 1
    seconds = time.perf_counter() - start
    print(f"{seconds:.6f} {cells / seconds:.1f}")


main()
