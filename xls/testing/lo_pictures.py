#!/usr/bin/python3
# Lists the pictures and comments LibreOffice sees in a spreadsheet it
# converted to flat XML (.fods): one line
# "sheet<TAB>column<TAB>row<TAB>kind<TAB>size<TAB>sha1" per picture frame or
# comment, column and row 0-based of the cell it is anchored to, kind "ole"
# for an embedded object's replacement picture, "image" for another picture,
# "note" for a comment (size and sha1 of its text). Frames of charts are left
# out. The sha1 is that of the frame's first image;
# LibreOffice hands out a JPEG picture with as many bytes as the whole blip
# record body, 17 more than the picture, so a JPEG is cut after its last end
# of image marker.
import base64
import hashlib
import sys
import xml.etree.ElementTree as ET

NS = {
    "draw": "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0",
    "table": "urn:oasis:names:tc:opendocument:xmlns:table:1.0",
    "office": "urn:oasis:names:tc:opendocument:xmlns:office:1.0",
    "text": "urn:oasis:names:tc:opendocument:xmlns:text:1.0",
}


def attr(element, ns, name):
    return element.get("{%s}%s" % (NS[ns], name))


def frames(sheet, element, row, column):
    for frame in element.iter("{%s}frame" % NS["draw"]):
        if frame.find("draw:object", NS) is not None:
            continue  # a chart
        image = frame.find("draw:image", NS)
        if image is None:
            continue
        data = image.find("office:binary-data", NS)
        blob = base64.b64decode(data.text) if data is not None else b""
        if blob.startswith(b"\xff\xd8") and blob.rfind(b"\xff\xd9") > 0:
            blob = blob[: blob.rfind(b"\xff\xd9") + 2]
        kind = "ole" if frame.find("draw:object-ole", NS) is not None else "image"
        print("\t".join([sheet, str(column), str(row), kind, str(len(blob)), hashlib.sha1(blob).hexdigest()]))


def notes(sheet, cell, row, column):
    for note in cell.findall("office:annotation", NS):
        text = "\n".join("".join(p.itertext()) for p in note.iter("{%s}p" % NS["text"])).encode()
        print("\t".join([sheet, str(column), str(row), "note", str(len(text)), hashlib.sha1(text).hexdigest()]))


def rows(element):
    """The sheet's own rows, in order: not those of a chart's table inside a frame."""
    for child in element:
        if child.tag == "{%s}table-row" % NS["table"]:
            yield child
        elif not child.tag.startswith("{%s}" % NS["draw"]):
            yield from rows(child)


def main(path):
    body = ET.parse(path).getroot().find("office:body/office:spreadsheet", NS)
    for table in body.findall("table:table", NS):
        sheet = attr(table, "table", "name")
        row = 0
        for row_element in rows(table):
            column = 0
            for cell in row_element:
                if cell.tag in ("{%s}table-cell" % NS["table"], "{%s}covered-table-cell" % NS["table"]):
                    frames(sheet, cell, row, column)
                    notes(sheet, cell, row, column)
                    column += int(attr(cell, "table", "number-columns-repeated") or 1)
            row += int(attr(row_element, "table", "number-rows-repeated") or 1)


main(sys.argv[1])
