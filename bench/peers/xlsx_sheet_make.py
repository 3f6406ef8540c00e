"""Writes the .xls of xlsx_import_bench with python3-xlwt, an independent
writer: ROWS rows of five columns of Japanese phrases, a number, an amount
of money, a date, a percentage and a large number, each with its number
format. LibreOffice then converts it to .xlsx. Usage:

    xlsx_sheet_make.py FILE ROWS
"""
import sys

import xlwt

WORDS = ["東京", "大阪", "桜の花", "春の風", "雨上がり", "静かな夜", "古い町並み", "新しい朝",
         "山の上", "川の流れ", "海辺の村", "遠い記憶"]


def main():
    path, rows = sys.argv[1], int(sys.argv[2])
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("Data")
    money = xlwt.easyxf(num_format_str='"¥"#,##0')
    date = xlwt.easyxf(num_format_str="yyyy/m/d")
    percent = xlwt.easyxf(num_format_str="0.0%")
    large = xlwt.easyxf(num_format_str="#,##0")
    for row in range(rows):
        for col in range(5):
            sheet.write(row, col, f"{WORDS[(row + col) % 12]}と{WORDS[(row * 7 + col) % 12]} {row}")
        sheet.write(row, 5, row * 1.5)
        sheet.write(row, 6, row * 100 + 50, money)
        sheet.write(row, 7, 40000 + row % 3000, date)
        sheet.write(row, 8, (row % 1000) / 1000, percent)
        sheet.write(row, 9, 1234567890123 + row, large)
        if row % 4096 == 4095:
            sheet.flush_row_data()
    book.save(path)


main()
