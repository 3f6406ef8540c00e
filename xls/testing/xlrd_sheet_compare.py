#!/usr/bin/python3
# Compares what our engine read from the first sheet of an .xls file (a dump
# given as the second argument) with what xlrd reads from the file given
# first, formatting info included: every cell's type, value and number format
# string, the row heights and hidden rows, the column widths and hidden
# columns, the default row height and the merged ranges. Prints each
# difference and exits 1 when there is one.
#
# Dump lines, tab-separated; numbers as the 16 hex digits of the double's
# bits, texts as UTF-16BE hex:
#   cell row col kind value format-id format-code   (kind: blank number text bool)
#   row index height hidden
#   col index width hidden
#   defrowheight twips
#   merge first-row last-row+1 first-col last-col+1
import struct
import sys

import xlrd
from xlrd.formatting import std_format_strings


def num(value):
    return struct.pack(">d", float(value)).hex()


def text(value):
    return value.encode("utf-16-be").hex()


def cell_lines(book, sheet):
    lines = {}
    for r in range(sheet.nrows):
        for c in range(sheet.ncols):
            cell = sheet.cell(r, c)
            if cell.ctype == xlrd.XL_CELL_EMPTY:
                continue
            if cell.ctype == xlrd.XL_CELL_BLANK:
                kind, value = "blank", ""
            elif cell.ctype in (xlrd.XL_CELL_NUMBER, xlrd.XL_CELL_DATE):
                kind, value = "number", num(cell.value)
            elif cell.ctype == xlrd.XL_CELL_TEXT:
                kind, value = "text", text(cell.value)
            elif cell.ctype == xlrd.XL_CELL_BOOLEAN:
                kind, value = "bool", str(int(cell.value))
            else:  # errors read as their texts
                kind, value = "text", text(xlrd.error_text_from_code.get(cell.value, "#NULL!"))
            key = book.xf_list[cell.xf_index].format_key
            lines[(r, c)] = (kind, value, key, book.format_map[key].format_str)
    return lines


def main(xls, dump):
    book = xlrd.open_workbook(xls, formatting_info=True)
    sheet = book.sheet_by_index(0)
    problems = []
    ours = {"cell": {}, "row": {}, "col": {}, "merge": set(), "defrowheight": None}
    with open(dump, encoding="utf-8") as f:
        for line in f:
            p = line.rstrip("\n").split("\t")
            if p[0] == "cell":
                ours["cell"][(int(p[1]), int(p[2]))] = (p[3], p[4], int(p[5]), p[6])
            elif p[0] in ("row", "col"):
                ours[p[0]][int(p[1])] = (int(p[2]), int(p[3]))
            elif p[0] == "merge":
                ours["merge"].add(tuple(int(x) for x in p[1:5]))
            elif p[0] == "defrowheight":
                ours["defrowheight"] = int(p[1])

    theirs = cell_lines(book, sheet)
    for pos in sorted(set(theirs) | set(ours["cell"])):
        t, o = theirs.get(pos), ours["cell"].get(pos)
        if t is None or o is None:
            problems.append(f"cell {pos}: xlrd {t} ours {o}")
            continue
        if t[:2] != o[:2]:
            problems.append(f"cell {pos}: xlrd {t[:2]} ours {o[:2]}")
        # Built-in codes are written in each reader's own notation; codes
        # from FORMAT records must be equal.
        if t[3] != std_format_strings.get(t[2]) and text(t[3]) != o[3]:
            problems.append(f"format {pos}: xlrd {t[3]!r} ours {bytes.fromhex(o[3]).decode('utf-16-be')!r}")
    for r, info in sheet.rowinfo_map.items():
        o = ours["row"].get(r)
        if o != (info.height, int(info.hidden)):
            problems.append(f"row {r}: xlrd {(info.height, info.hidden)} ours {o}")
    for c, info in sheet.colinfo_map.items():
        if c > 255:
            continue
        o = ours["col"].get(c)
        if o != (info.width, int(info.hidden)):
            problems.append(f"col {c}: xlrd {(info.width, info.hidden)} ours {o}")
    if sheet.default_row_height is not None and sheet.default_row_height != ours["defrowheight"]:
        problems.append(f"default row height: xlrd {sheet.default_row_height} ours {ours['defrowheight']}")
    if set(sheet.merged_cells) != ours["merge"]:
        problems.append(f"merges: xlrd {sorted(sheet.merged_cells)} ours {sorted(ours['merge'])}")
    for p in problems[:20]:
        print(p)
    return 1 if problems else 0


sys.exit(main(sys.argv[1], sys.argv[2]))
