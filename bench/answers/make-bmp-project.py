#!/usr/bin/env python3
"""Writes a project file of one page showing COUNT zero-filled BMPs of
SIDE x SIDE (12 MB each at 2000), kept in the file as the program keeps
pictures ("images/<sha-256>.bmp"); each differs in one header field.
  make-bmp-project.py PATH [COUNT] [SIDE]"""
import hashlib
import json
import struct
import sys
import zipfile


def zero_bmp(side, seed):
    row = (side * 3 + 3) // 4 * 4
    pixels = row * side
    header = b"BM" + struct.pack("<IHHI", 54 + pixels, 0, 0, 54)
    header += struct.pack("<IiiHHIIiiII", 40, side, side, 1, 24, 0, pixels, 2835 + seed, 2835, 0, 0)
    return header + bytes(pixels)


def main():
    path = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 150
    side = int(sys.argv[3]) if len(sys.argv) > 3 else 2000
    html = '<div class="qs-container">'
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for i in range(count):
            data = zero_bmp(side, i)
            address = "images/%s.bmp" % hashlib.sha256(data).hexdigest()
            html += '<div class="qs-row"><div class="qs-col qs-span-12"><img src="%s"></div></div>' % address
            z.writestr(address, data)
        html += "</div>"
        project = {"layout_name": "Many", "framework": "quernstone", "position": [0],
                   "pages": [{"name": "Index", "html": html, "headerContent": "", "pages": []}]}
        z.writestr("project.json", json.dumps(project))


main()
