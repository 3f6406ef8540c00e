#!/usr/bin/python3
"""Builds lo_cases.tsv: number cells of the sample workbooks with their format
codes (read by xlrd) and the text LibreOffice shows for them (its CSV export
"as shown", run with the Japanese locale).

Run by hand when the sample files change (it takes a few minutes):
  cells/numfmt/testing/make_lo_cases.py ../shared/testdata/xls cells/numfmt/testing/lo_cases.tsv

Each line: is1904, value (shortest text that reads back as the same double),
code, LibreOffice's text; tabs, newlines and backslashes escaped as \\t \\n \\\\.
"""
import csv
import glob
import os
import subprocess
import sys
import tempfile

import xlrd

# Codes of the built-in format ids that have no FORMAT record in a file, as
# this program fills them in for Japanese (ids 14 and 22 from the Japanese
# short date, 5-8 and 41-44 from the yen).
JA_DATE = '[$-411]ggge"年"m"月"d"日"'
JA_ERA = "[$-411]ge.m.d"
BUILT_IN = {
    0: "", 1: "0", 2: "0.00", 3: "#,##0", 4: "#,##0.00",
    5: '"¥"#,##0;"¥"\\-#,##0', 6: '"¥"#,##0;[Red]"¥"\\-#,##0',
    7: '"¥"#,##0.00;"¥"\\-#,##0.00', 8: '"¥"#,##0.00;[Red]"¥"\\-#,##0.00',
    9: "0%", 10: "0.00%", 11: "0.00E+00", 12: "# ?/?", 13: "# ??/??", 14: "YYYY/mm/dd",
    15: "DD-MMM-YY", 16: "DD-MMM", 17: "MMM-YY", 18: "h:mm AM/PM", 19: "h:mm:ss AM/PM",
    20: "h:mm", 21: "h:mm:ss", 22: "YYYY/mm/dd hh:mm",
    27: JA_ERA, 28: JA_DATE, 29: JA_DATE, 30: "m/d/yy", 31: 'yyyy"年"m"月"d"日"',
    32: 'h"時"mm"分"', 33: 'h"時"mm"分"ss"秒"', 34: 'yyyy"年"m"月"', 35: 'm"月"d"日"', 36: JA_ERA,
    37: "#,##0 _$;-#,##0 _$", 38: "#,##0 _$;[Red]-#,##0 _$", 39: "#,##0.00 _$;-#,##0.00 _$",
    40: "#,##0.00 _$;[Red]-#,##0.00 _$",
    41: '_ * #,##0_ ;_ * \\-#,##0_ ;_ * "-"_ ;_ @_ ',
    42: '_ "¥"* #,##0_ ;_ "¥"* \\-#,##0_ ;_ "¥"* "-"_ ;_ @_ ',
    43: '_ * #,##0.00_ ;_ * \\-#,##0.00_ ;_ * "-"??_ ;_ @_ ',
    44: '_ "¥"* #,##0.00_ ;_ "¥"* \\-#,##0.00_ ;_ "¥"* "-"??_ ;_ @_ ',
    45: "mm:ss", 46: "[h]:mm:ss", 47: "mm:ss.0", 48: "##0.0E+0", 49: "@",
    50: JA_ERA, 51: JA_DATE, 52: 'yyyy"年"m"月"', 53: 'm"月"d"日"', 54: JA_DATE,
    55: 'yyyy"年"m"月"', 56: 'm"月"d"日"', 57: JA_ERA, 58: JA_DATE,
}
VALUES_PER_CODE = 40

# Codes a Japanese workbook holds that the sample files lack, with values
# around their edges: written into one more workbook beside the samples.
JAPANESE_CASES = [
    (45293, 'yyyy年m月d日'), (45293, '[$-411]ggge"年"m"月"d"日"'), (45293, '[$-411]ge.m.d'),
    (45293, 'm月d日(aaa)'), (45293, 'aaaa'), (45291, 'aaa'), (45297, 'aaaa'),
    (326, '[$-411]ggge"年"m"月"d"日"'), (4594, 'ggge年m月d日'), (4595, 'ggge年m月d日'),
    (9855, 'ggge年m月d日'), (9856, 'ggge年m月d日'), (32515, 'ggge年m月d日'),
    (32516, 'ggge年m月d日'), (43585, 'ggge年m月d日'), (43586, 'ggge年m月d日'),
    (-11662, 'ggge年m月d日'), (4594, 'gge'), (4595, 'g'), (45293, 'e ee'),
    (0.520833333333333, 'h"時"mm"分"'), (0.516493055555556, 'h時mm分ss秒'),
    (0.00144675925925926, 'mm:ss'), (45293.5, 'h m'), (45293.5, 'm s'),
    (45293.5, '[h]"時間"m"分"'), (0.6789999, 'hh:mm:ss.0'),
    (0.75, 'h:mm AM/PM'), (0.75, 'h:mm am/pm'), (0.75, 'AM/PMh'), (0.25, 'h:mm A/P'),
    (0, 'h AM/PM'), (0.5, 'h AM/PM'), (0.75, '午前/午後h:mm'),
    (1234567, '#,##0,'), (1234567, '0.0,,'), (12345, '0,"千"'), (3125551234, '(###) ###-####'),
    (1234567, '000-0000'), (1.5, '0.0?'), (12, '??0'), (3, '0.??'), (5, '0*x'), (5, '0_x'),
    (3.25, '# ?/?'), (0.75, '?/?'), (3, '# ?/?'), (0.75, '# ?/?'), (-3.25, '# ?/?'),
    (3.25, '# ??/??'), (3.25, '??/??'), (3.25, '?/8'), (1.5, '# ??/16'), (3.3, '# #/100'),
    (0.333, '# ???/???'), (3.14159265, '# ???/???'), (1234.5, '#,##0 ?/?'), (0.25, '00/00'),
    (-1200, '¥#,##0;¥-#,##0'), (-1200, '"¥"#,##0;"¥"\\-#,##0'), (-1200, '[$¥-411]#,##0'),
    (-5, '$#,##0'), (1234, '#,##0円'), (-1, '0;@'), (-100, '0;"@ "0'),
    (123, '[DBNum1]General'), (45293, '[DBNum1]General'), (1024, '[DBNum1]General'),
    (123, '[DBNum2]General'), (456, '[DBNum2]General'), (123, '[DBNum3]General'),
    (45293, '[DBNum1][$-411]ggge年m月d日'), (45293, '[DBNum1]yyyy年m月d日'),
    (45293, '[$-ja-JP]gg ggg'), (41229, '[$-409]mmmmm'),
]


def write_japanese_cases(folder):
    """A workbook of JAPANESE_CASES, one value a row with its code."""
    import xlwt
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("cases")
    styles = {}
    for row, (value, code) in enumerate(JAPANESE_CASES):
        styles.setdefault(code, xlwt.easyxf(num_format_str=code))
        sheet.write(row, 0, value, styles[code])
    book.add_sheet("end")  # LibreOffice names each sheet's CSV file after the sheet
    path = os.path.join(folder, "japanese_cases.xls")
    book.save(path)
    return path


def escape(text):
    return text.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n").replace("\r", "\\r")


def convert(files, outdir, formulas):
    """CSV of every sheet as shown; with `formulas`, formula cells show their formula."""
    profile = tempfile.mkdtemp(prefix="lo-profile-")
    options = "44,34,76,1,,1041,false,true,true,%s,false,-1" % ("true" if formulas else "false")
    subprocess.run(
        ["soffice", "-env:UserInstallation=file://" + profile, "--headless", "--convert-to",
         "csv:Text - txt - csv (StarCalc):" + options, "--outdir", outdir] + files,
        env=dict(os.environ, LANG="ja_JP.UTF-8", LC_ALL="ja_JP.UTF-8"),
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)


def shown_sheet(outdir, base, sheet, sheet_count):
    for name in ([f"{base}-{sheet}.csv"] if sheet_count > 1 else []) + [f"{base}.csv"]:
        path = os.path.join(outdir, name)
        if os.path.exists(path):
            with open(path, encoding="utf-8", newline="") as f:
                return list(csv.reader(f))
    return None


def main(folder, output):
    books = {}
    for path in sorted(glob.glob(os.path.join(folder, "*.[xX][lL][sS]"))):
        try:
            book = xlrd.open_workbook(path, formatting_info=True)
        except Exception:  # encrypted, or a format xlrd does not read
            continue
        if book.biff_version >= 80:
            books[path] = book
    cases = write_japanese_cases(tempfile.mkdtemp(prefix="lo-cases-"))
    books[cases] = xlrd.open_workbook(cases, formatting_info=True)
    # LibreOffice recalculates some formulas on loading, so formula cells may
    # show another value than the one stored: only constants are compared.
    outdir, formula_dir = tempfile.mkdtemp(prefix="lo-csv-"), tempfile.mkdtemp(prefix="lo-f-")
    convert(list(books), outdir, False)
    convert(list(books), formula_dir, True)
    seen, per_code, lines = set(), {}, []
    for path, book in books.items():
        records = {f.format_key for f in book.format_list}
        base = os.path.splitext(os.path.basename(path))[0]
        for index in range(book.nsheets):
            sheet = book.sheet_by_index(index)
            shown = shown_sheet(outdir, base, sheet.name, book.nsheets)
            formulas = shown_sheet(formula_dir, base, sheet.name, book.nsheets)
            if shown is None or formulas is None:
                continue
            for r in range(min(sheet.nrows, len(shown))):
                for c in range(min(sheet.ncols, len(shown[r]))):
                    cell = sheet.cell(r, c)
                    if cell.ctype not in (xlrd.XL_CELL_NUMBER, xlrd.XL_CELL_DATE):
                        continue
                    if r < len(formulas) and c < len(formulas[r]) and formulas[r][c].startswith("="):
                        continue
                    key = book.xf_list[cell.xf_index].format_key
                    if key in records:
                        code = book.format_map[key].format_str
                    elif key in BUILT_IN:
                        code = BUILT_IN[key]
                    else:
                        continue  # no code: this program shows the general text
                    case = (book.datemode, repr(float(cell.value)), code)
                    if case in seen or per_code.get(code, 0) >= VALUES_PER_CODE:
                        continue
                    seen.add(case)
                    per_code[code] = per_code.get(code, 0) + 1
                    lines.append("\t".join([str(book.datemode), case[1], escape(code),
                                            escape(shown[r][c])]))
    with open(output, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
