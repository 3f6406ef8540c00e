"""Reads every cell value of the first sheet of an .xlsx file with openpyxl
in read-only mode, for the side-by-side figures of xlsx_import_bench. Usage:

    xlsx_openpyxl_read.py FILE

Prints the seconds taken and the cells per second.
"""
import sys
import time

import openpyxl


def main():
    start = time.perf_counter()
    book = openpyxl.load_workbook(sys.argv[1], read_only=True)
    cells = 0
    for row in book.worksheets[0].iter_rows(values_only=True):
        for value in row:
            cells += 1
    seconds = time.perf_counter() - start
    print(f"{seconds:.6f} {cells / seconds:.1f}")


main()
