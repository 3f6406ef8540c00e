#!/usr/bin/python3
# Prints what xlrd reads from the first sheet of each .xls file given, one
# line per item, tab-separated, each line starting with the file name:
#   size  nrows ncols last-row-info+1 biff-version   (cell extent with blanks;
#         last-row-info+1: one more than the last row with a ROW record)
#   text  row col UTF-16BE-hex format-code-UTF-16BE-hex     (text cells; the
#         text with every line break, CR LF, CR or LF, written as CR LF)
#   number row col hex-of-double format-code-UTF-16BE-hex general-text-hex
#   error <message>                      (xlrd could not read the file)
# The general text of a number, as LibreOffice shows it: the shortest decimal
# that reads back as the number, rounded half away from zero to at most 15
# significant digits, no trailing zeros; fixed notation from 0.00001 up to 15
# integer digits, else mantissa, "E" and the exponent (no plus sign, no
# leading zeros).
import decimal
import re
import struct
import sys

import xlrd


def hexu(value):
    return value.encode("utf-16-be").hex()


def general(value):
    if value == 0:
        return "0"
    shortest = decimal.Decimal(repr(value))
    exponent = shortest.adjusted()
    rounded = shortest.quantize(decimal.Decimal(1).scaleb(exponent - 14), decimal.ROUND_HALF_UP)
    if rounded.adjusted() != exponent:  # 9.99…5 rounded up to 10
        exponent += 1
    digits = str(abs(rounded.scaleb(14 - exponent).to_integral_value())).rstrip("0")
    sign = "-" if value < 0 else ""
    if exponent < -5 or exponent > 14:
        return f"{sign}{digits[0]}{'.' + digits[1:] if len(digits) > 1 else ''}E{exponent}"
    fixed = format(rounded, "f")
    if "." in fixed:
        fixed = fixed.rstrip("0").rstrip(".")
    return fixed


def dump(path):
    book = xlrd.open_workbook(path, formatting_info=True)
    sheet = book.sheet_by_index(0)
    last_info = max(sheet.rowinfo_map.keys(), default=-1) + 1
    print(f"{path}\tsize\t{sheet.nrows}\t{sheet.ncols}\t{last_info}\t{book.biff_version}")
    for r in range(sheet.nrows):
        for c in range(sheet.row_len(r)):
            cell = sheet.cell(r, c)
            key = book.xf_list[cell.xf_index].format_key
            code = book.format_map[key].format_str or ""
            if cell.ctype == xlrd.XL_CELL_TEXT:
                text = re.sub(r"\r\n|\r|\n", "\r\n", cell.value)
                print(f"{path}\ttext\t{r}\t{c}\t{hexu(text)}\t{hexu(code)}")
            elif cell.ctype in (xlrd.XL_CELL_NUMBER, xlrd.XL_CELL_DATE):
                number = struct.pack(">d", float(cell.value)).hex()
                shown = hexu(general(float(cell.value)))
                print(f"{path}\tnumber\t{r}\t{c}\t{number}\t{hexu(code)}\t{shown}")


for path in sys.argv[1:]:
    try:
        dump(path)
    except Exception as e:  # noqa: BLE001 - reported per file
        print(f"{path}\terror\t{type(e).__name__}: {e}".replace("\n", " "))
