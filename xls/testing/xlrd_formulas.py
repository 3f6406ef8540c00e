#!/usr/bin/python3
# Reads a workbook with xlrd, an independent reader, and prints one line per
# cell of its first sheet: "row<TAB>col<TAB>kind<TAB>text", where kind is
# "formula" for a FORMULA record and text is the formula as xlrd decompiles
# its tokens, else xlrd's cell type and value. Prints "ERROR<TAB>reason" when
# xlrd refuses the file.
import struct
import sys

import xlrd
from xlrd import formula

try:
    book = xlrd.open_workbook(sys.argv[1], on_demand=True)
    sheet = book.sheet_by_index(0)
    # The formula records themselves, from the first sheet's section.
    stream = book.mem
    formulas = {}
    offset = book._sh_abs_posn[0]
    while offset + 4 <= len(stream):
        rid, size = struct.unpack_from("<HH", stream, offset)
        data = stream[offset + 4:offset + 4 + size]
        offset += 4 + size
        if rid == 0x000A:
            break
        if rid == 0x0006:
            row, col = struct.unpack_from("<HH", data, 0)
            length = struct.unpack_from("<H", data, 20)[0]
            try:
                formulas[(row, col)] = formula.decompile_formula(
                    book, data[22:22 + length], length, formula.FMLA_TYPE_CELL, row, col)
            except Exception as error:  # xlrd's decompiler has gaps of its own
                formulas[(row, col)] = f"(xlrd cannot decompile: {error!r})"
    for row in range(sheet.nrows):
        for col in range(sheet.ncols):
            cell = sheet.cell(row, col)
            if (row, col) in formulas:
                print(f"{row}\t{col}\tformula\t{formulas[(row, col)]}")
            elif cell.ctype != xlrd.XL_CELL_EMPTY:
                print(f"{row}\t{col}\t{xlrd.sheet.ctype_text[cell.ctype]}\t{cell.value}")
except Exception as error:  # the reader's refusal is the result
    print(f"ERROR\t{error!r}".replace("\n", " "))
