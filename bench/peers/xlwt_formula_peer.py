"""Compiles formula texts to BIFF8 tokens with xlwt, for the side-by-side
figures of formula_bench. Usage:

    xlwt_formula_peer.py FORMULAS

FORMULAS holds one formula a line, each starting with "=" (xlwt takes the
text without it). Prints the timed seconds and the process's peak resident
bytes.
"""
import resource
import sys
import time

import xlwt


def main():
    with open(sys.argv[1], encoding="utf-8") as source:
        texts = [line.rstrip("\n")[1:] for line in source]
    start = time.perf_counter()
    for text in texts:
        xlwt.Formula(text).rpn()
    seconds = time.perf_counter() - start
    print(seconds, resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024)


main()
