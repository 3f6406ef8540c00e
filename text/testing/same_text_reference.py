# The reference for "the same word" and the duplicate commands, written from
# their description alone: unicodedata's NFKC, str.casefold and a katakana to
# hiragana table for the kana-width fold; counts, kept rows and the order by
# count worked out plainly over the rows.
#
#   fold LEVEL            each line of standard input (UTF-8) folded
#   make SEED ROWS        a random list: "word<TAB>id" lines, words drawn
#                         from a few bases written in planted variants
#   expect FILE FOLD WHAT [few] [desc]
#                         the rows varnel-batch writes for FILE with
#                         --fold FOLD and WHAT: counts, dedupe,
#                         dedupe-counts, sort-count or dedupe-counts-sort-count
import random
import sys
import unicodedata


def kata_to_hira(text):
    out = []
    for c in text:
        o = ord(c)
        out.append(chr(o - 0x60) if 0x30A1 <= o <= 0x30F6 or c in "ヽヾ" else c)
    return "".join(out)


def fold(text, level):
    if level == "exact":
        return text
    return kata_to_hira(unicodedata.normalize("NFKC", text).casefold())


def hira_to_kata(text):
    return "".join(chr(ord(c) + 0x60) if 0x3041 <= ord(c) <= 0x3096 else c for c in text)


HALF = dict(zip("アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワンーッャュョ",
                "ｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾅﾆﾇﾈﾉﾊﾋﾌﾍﾎﾏﾐﾑﾒﾓﾔﾕﾖﾗﾘﾙﾚﾛﾜﾝｰｯｬｭｮ"))
VOICED = dict(zip("ガギグゲゴザジズゼゾダヂヅデドバビブベボ", "カキクケコサシスセソタチツテトハヒフヘホ"))
SEMI = dict(zip("パピプペポ", "ハヒフヘホ"))


def half_width(text):
    out = []
    for c in text:
        if c in HALF:
            out.append(HALF[c])
        elif c in VOICED:
            out.append(HALF[VOICED[c]] + "ﾞ")
        elif c in SEMI:
            out.append(HALF[SEMI[c]] + "ﾟ")
        else:
            out.append(c)
    return "".join(out)


def full_width(text):
    return "".join(chr(ord(c) + 0xFEE0) if "!" <= c <= "~" else c for c in text)


BASES = ["ねこ", "さーばー", "がっこう", "ぱん", "きっぷ", "abc", "Apple", "straße", "file",
         "サーバ", "ヴァイオリン", "σοφία", "1ばん", "きろ", "ぱーてぃー"]
# Spellings that NFKC or case folding bring back to a base.
EXTRA = {"file": ["ﬁle"], "1ばん": ["①ばん"], "きろ": ["㌔"], "straße": ["STRASSE", "strasse"],
         "σοφία": ["ΣΟΦΊΑ"]}


def variants(base):
    kata = hira_to_kata(base)
    forms = {base, kata, half_width(kata), full_width(base), base.upper(), base.lower(),
             full_width(base.upper())}
    forms.update(EXTRA.get(base, []))
    return sorted(forms)


def make(seed, rows):
    rng = random.Random(seed)
    lines = []
    for k in range(rows):
        word = "" if rng.random() < 0.04 else rng.choice(variants(rng.choice(BASES)))
        lines.append(f"{word}\tr{k:04d}")
    sys.stdout.write("\n".join(lines) + "\n")


def compare_key(text):
    # The program's text order: UTF-16 code units, a-z read as A-Z.
    data = text.encode("utf-16-be")
    units = [int.from_bytes(data[i:i + 2], "big") for i in range(0, len(data), 2)]
    return [u - 0x20 if 0x61 <= u <= 0x7A else u for u in units]


def text_order(rows, desc):
    # Rows with a word in the text order (the id breaking ties), then the
    # rows without one, by id; descending turns both.
    words = sorted((k for k, r in enumerate(rows) if r[0]),
                   key=lambda k: (compare_key(rows[k][0]), compare_key(rows[k][1])), reverse=desc)
    empty = sorted((k for k, r in enumerate(rows) if not r[0]),
                   key=lambda k: compare_key(rows[k][1]), reverse=desc)
    return words + empty


def expect(path, level, what, few, desc):
    with open(path, encoding="utf-8-sig") as f:
        rows = [line.rstrip("\n").split("\t") for line in f if line.strip("\n")]
    keys = [fold(r[0], level) if r[0] else None for r in rows]
    size = {}
    for key in keys:
        if key is not None:
            size[key] = size.get(key, 0) + 1
    order = list(range(len(rows)))
    if what.endswith("sort-count"):
        first = {}
        for position, k in enumerate(text_order(rows, desc)):
            if keys[k] is not None:
                first.setdefault(keys[k], position)
        grouped = sorted((k for k in order if keys[k] is not None),
                         key=lambda k: ((size[keys[k]] if few else -size[keys[k]]), first[keys[k]], k))
        order = grouped + [k for k in text_order(rows, desc) if keys[k] is None]
    if what.startswith("dedupe"):
        seen, kept = set(), []
        for k in order:
            if keys[k] is None or keys[k] not in seen:
                kept.append(k)
            if keys[k] is not None:
                seen.add(keys[k])
        order = kept
    counts = "counts" in what
    for k in order:
        cells = list(rows[k])
        if counts:
            cells.append(str(size[keys[k]]) if keys[k] is not None else "")
        # The writer writes an empty cell as two quotes.
        sys.stdout.write("\t".join(cell or '""' for cell in cells) + "\n")


def main():
    command = sys.argv[1]
    if command == "fold":
        for line in sys.stdin.buffer.read().decode("utf-8").split("\n")[:-1]:
            sys.stdout.buffer.write((fold(line, sys.argv[2]) + "\n").encode("utf-8"))
    elif command == "make":
        sys.stdout.reconfigure(encoding="utf-8")
        make(int(sys.argv[2]), int(sys.argv[3]))
    elif command == "expect":
        sys.stdout.reconfigure(encoding="utf-8")
        expect(sys.argv[2], sys.argv[3], sys.argv[4], "few" in sys.argv[5:], "desc" in sys.argv[5:])


main()
