#!/usr/bin/python3
# Lists every stream of each compound document given, as an independent reader
# sees it: one line "file<TAB>stream path<TAB>size<TAB>sha1<TAB>sha1 without
# trailing zero bytes" per stream, or "file<TAB>ERROR<TAB>reason" when the
# reader refuses the file.
import hashlib
import sys

import olefile

for name in sys.argv[1:]:
    try:
        with olefile.OleFileIO(name, raise_defects=olefile.DEFECT_INCORRECT) as ole:
            for path in sorted(ole.listdir(streams=True, storages=False)):
                data = ole.openstream(path).read()
                digests = [hashlib.sha1(d).hexdigest() for d in (data, data.rstrip(b"\0"))]
                print("\t".join([name, "/".join(path), str(len(data))] + digests))
    except Exception as error:  # the reader's refusal is the result
        print(f"{name}\tERROR\t{error!r}".replace("\n", " "))
