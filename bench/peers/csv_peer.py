"""One delimited-text job done by Python's csv module or by pandas, for the
side-by-side figures of csv_bench. Usage:

    csv_peer.py JOB INPUT OUTPUT

JOB is one of csv-read, csv-write-utf8, csv-write-cp932, pandas-read,
pandas-write-utf8, pandas-write-cp932. Reading parses INPUT (UTF-8 with a
byte-order mark); writing first reads INPUT untimed, then times writing
OUTPUT and flushing it to disk (as Varnel's writer does before it replaces a
file). Prints the timed seconds and the process's peak resident bytes.
"""
import csv
import os
import resource
import sys
import time


def main():
    job, source, target = sys.argv[1:4]
    library, action = job.split("-", 1)
    if library == "pandas":
        import pandas as pd

        def read():
            return pd.read_csv(source, dtype=str, header=None, encoding="utf-8-sig",
                               keep_default_na=False)

        def write(data, encoding):
            data.to_csv(target, header=False, index=False, encoding=encoding,
                        lineterminator="\r\n")
    else:
        def read():
            with open(source, encoding="utf-8-sig", newline="") as f:
                return list(csv.reader(f))

        def write(data, encoding):
            with open(target, "w", encoding=encoding, newline="") as f:
                csv.writer(f, lineterminator="\r\n").writerows(data)

    encoding = {"read": None, "write-utf8": "utf-8-sig", "write-cp932": "cp932"}[action]
    if action == "read":
        start = time.perf_counter()
        read()
    else:
        data = read()
        start = time.perf_counter()
        write(data, encoding)
        fd = os.open(target, os.O_RDONLY)
        os.fsync(fd)
        os.close(fd)
    seconds = time.perf_counter() - start
    peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024
    print(f"{seconds:.6f} {peak}")


if __name__ == "__main__":
    main()
