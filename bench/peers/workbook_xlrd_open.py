"""Opens a workbook with python3-xlrd (open_workbook), for the side-by-side
figures of workbook_bench. Usage:

    workbook_xlrd_open.py FILE

Times open_workbook and prints the seconds and the MB/s of the file.
"""
import os
import sys
import time

import xlrd


def main():
    start = time.perf_counter()
    xlrd.open_workbook(sys.argv[1])
    seconds = time.perf_counter() - start
    print(f"{seconds:.6f} {os.path.getsize(sys.argv[1]) / 1e6 / seconds:.1f}")


main()
