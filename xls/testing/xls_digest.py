#!/usr/bin/python3
# Prints what an independent reader (xlrd) sees in each .xls file given: per
# file the date mode and the defined names, then per sheet its name,
# visibility, size and a digest of every cell's type and value; or one ERROR
# line with the reader's refusal. Two files that read the same print the same
# lines after the file name column.
import hashlib
import sys

import xlrd

for name in sys.argv[1:]:
    try:
        book = xlrd.open_workbook(name, on_demand=False)
        print(f"{name}\tbook\tdatemode={book.datemode}\tsheets={book.nsheets}")
        for n in book.name_obj_list:
            formula = hashlib.sha1(n.raw_formula).hexdigest()
            print(f"{name}\tname\t{n.name!r}\tscope={n.scope}\thidden={n.hidden}\t{formula}")
        for index in range(book.nsheets):
            sheet = book.sheet_by_index(index)
            digest = hashlib.sha1()
            for row in range(sheet.nrows):
                for col in range(sheet.ncols):
                    cell = sheet.cell(row, col)
                    digest.update(repr((row, col, cell.ctype, cell.value)).encode())
            print(f"{name}\tsheet\t{sheet.name!r}\tvisibility={sheet.visibility}"
                  f"\t{sheet.nrows}x{sheet.ncols}\t{digest.hexdigest()}")
    except Exception as error:  # the reader's refusal is the result
        print(f"{name}\tERROR\t{error!r}".replace("\n", " "))
