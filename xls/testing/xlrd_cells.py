#!/usr/bin/python3
# Prints what xlrd reads from an .xls file, for the export's tests: per sheet
# a line "sheet <name> selected=<0|1> rows=<n> cols=<n>", the merged ranges
# ("merged r1 r2 c1 c2", end-exclusive), the row heights ("height row
# twips") and column widths ("width col units") and, per non-empty cell of the sheet
# named by the second argument (every sheet without one), a line
#   <row> <col> <type> <value> <format code> <font> <size20> <h> <v> <wrap> <fill>
# with 0-based row and column, xlrd's cell type name and the value's repr.
import sys

import xlrd

book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
only = sys.argv[2] if len(sys.argv) > 2 else None
for sheet in book.sheets():
    print(f"sheet {sheet.name} selected={sheet.sheet_selected} rows={sheet.nrows} cols={sheet.ncols}")
    if only is not None and sheet.name != only:
        continue
    for row, info in sorted(sheet.rowinfo_map.items()):
        print(f"height {row} {info.height}")
    for col, info in sorted(sheet.colinfo_map.items()):
        print(f"width {col} {info.width}")
    for r1, r2, c1, c2 in sheet.merged_cells:
        print(f"merged {r1} {r2} {c1} {c2}")
    for row in range(sheet.nrows):
        for col in range(sheet.ncols):
            cell = sheet.cell(row, col)
            xf = book.xf_list[cell.xf_index]
            font = book.font_list[xf.font_index]
            fmt = book.format_map[xf.format_key].format_str
            kind = xlrd.sheet.ctype_text[cell.ctype]
            print(f"{row} {col} {kind} {cell.value!r} {fmt!r} {font.name} {font.height}"
                  f" {xf.alignment.hor_align} {xf.alignment.vert_align}"
                  f" {xf.alignment.text_wrapped} {xf.background.fill_pattern}")
