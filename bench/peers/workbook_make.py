"""Writes the workbook of workbook_bench with python3-xlwt, an independent
writer: one sheet of ROWS rows and 10 columns, the even columns distinct
strings (Latin and Japanese), the odd columns distinct numbers. Usage:

    workbook_make.py FILE ROWS
"""
import sys

import xlwt


def main():
    path, rows = sys.argv[1], int(sys.argv[2])
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("Data")
    for row in range(rows):
        for col in range(10):
            if col % 2 == 0:
                text = f"語{row}-{col}" if col % 4 == 0 else f"word {row} {col}"
                sheet.write(row, col, text)
            else:
                sheet.write(row, col, row * 10 + col + 0.25)
        if row % 4096 == 4095:
            sheet.flush_row_data()
    book.save(path)


main()
