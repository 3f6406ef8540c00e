#!/usr/bin/python3
"""Independent readers and writers of delimited text for the tests.

The cells travel as JSON (a list of rows, each a list of strings) on standard
input. Every comparison takes a line break (CR LF, LF or CR) inside a cell as
one and the same, and pads rows with empty cells to the same width.

  write DIALECT FILE        Python's csv module writes the cells (UTF-8)
  read DIALECT FILE         Python's csv module reads FILE; prints "same" or
                            the first difference from the cells given
  pandas DIALECT FILE       the same with pandas.read_csv
  xlsx FILE                 openpyxl writes the cells as a workbook
  readxlsx FILE             openpyxl reads the first sheet and compares

DIALECT is "excel" (comma) or "excel-tab".
"""
import csv
import json
import re
import sys


def norm(rows):
    width = max((len(r) for r in rows), default=0)
    out = []
    for r in rows:
        cells = [re.sub(r"\r\n|\r|\n", "\n", "" if c is None else str(c)) for c in r]
        out.append(cells + [""] * (width - len(cells)))
    while out and not any(out[-1]):
        out.pop()
    return out


def compare(expected, got):
    e, g = norm(expected), norm(got)
    width = max([len(r) for r in e + g] or [0])
    e = [r + [""] * (width - len(r)) for r in e]
    g = [r + [""] * (width - len(r)) for r in g]
    if e == g:
        print("same")
        return
    for i in range(max(len(e), len(g))):
        er = e[i] if i < len(e) else None
        gr = g[i] if i < len(g) else None
        if er != gr:
            print("row %d: expected %s, got %s" % (i + 1, json.dumps(er), json.dumps(gr)))
            return


def main():
    mode, args = sys.argv[1], sys.argv[2:]
    cells = json.load(sys.stdin)
    if mode == "write":
        with open(args[1], "w", encoding="utf-8", newline="") as f:
            csv.writer(f, dialect=args[0]).writerows(cells)
    elif mode == "read":
        with open(args[1], encoding="utf-8-sig", newline="") as f:
            compare(cells, list(csv.reader(f, dialect=args[0])))
    elif mode == "pandas":
        import pandas
        frame = pandas.read_csv(args[1], sep="," if args[0] == "excel" else "\t", header=None,
                                dtype=str, keep_default_na=False, encoding="utf-8-sig",
                                skip_blank_lines=False)
        compare(cells, frame.values.tolist())
    elif mode == "xlsx":
        import openpyxl
        book = openpyxl.Workbook()
        for row in cells:
            book.active.append(row)
        book.save(args[0])
    elif mode == "readxlsx":
        import warnings
        import openpyxl
        # Gnumeric's workbooks carry no default style, which openpyxl warns of.
        warnings.simplefilter("ignore", UserWarning)
        sheet = openpyxl.load_workbook(args[0]).active
        compare(cells, [list(r) for r in sheet.iter_rows(values_only=True)])


main()
