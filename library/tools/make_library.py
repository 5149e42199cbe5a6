#!/usr/bin/env python3
"""Builds the archives of the library folder from their readable sources.

    make_library.py layout    <source folder> <out.wvt>
    make_library.py wireframe <source folder> <out.wvw>

A layout source folder holds layout.json (name, description, the page's
name, the project file's name and its grid settings) and page.html. The
layout archive gets descriptor.json, a preview picture drawn from the page's
rows and columns, and the project archive (a zip holding project.json with
that one page).

A wireframe source folder holds wireframe.json (name, description, the
colours of its preview picture), theme.css (the full style sheet) and a
resources folder. The archive gets descriptor.json, the preview picture,
css/<name>.css, css/<name>.min.css (made here) and the resources.

Archives are written with fixed entry times and in name order, so that the
same sources always give the same bytes.
"""

import html.parser
import io
import json
import os
import re
import struct
import sys
import zipfile
import zlib

FIXED_TIME = (2013, 1, 1, 0, 0, 0)


def write_zip(path, entries):
    """entries: list of (name, bytes). Written to a temporary name first."""
    tmp = path + ".tmp"
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with zipfile.ZipFile(tmp, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, data in sorted(entries):
            info = zipfile.ZipInfo(name, FIXED_TIME)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            archive.writestr(info, data)
    os.replace(tmp, path)


def zip_bytes(entries):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, data in sorted(entries):
            info = zipfile.ZipInfo(name, FIXED_TIME)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            archive.writestr(info, data)
    return buffer.getvalue()


def png(width, height, pixel):
    """A PNG of width x height; pixel(x, y) gives (r, g, b)."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


def colour(text):
    text = text.lstrip("#")
    return tuple(int(text[i:i + 2], 16) for i in (0, 2, 4))


class GridReader(html.parser.HTMLParser):
    """Collects the page's rows as lists of (span, offset) in columns of 12."""

    SPAN = re.compile(r"^(?:qs-span-|span)(\d+)$")
    OFFSET = re.compile(r"^(?:qs-offset-|offset)(\d+)$")
    WIDE_SPAN = re.compile(r"^qs-(\d+)-span-(\d+)$")

    def __init__(self, columns, mobile_first):
        super().__init__()
        self.columns = columns
        self.mobile_first = mobile_first
        self.rows = []
        self.stack = []

    def handle_starttag(self, tag, attrs):
        classes = (dict(attrs).get("class") or "").split()
        kind = None
        if {"qs-row", "row", "row-fluid"} & set(classes):
            kind = "row"
            self.rows.append([])
        elif self.stack and self.stack[-1] == "row":
            span, offset = self.columns, 0
            widest = -1
            for c in classes:
                m = self.SPAN.match(c)
                if m and widest < 0:
                    span = int(m.group(1))
                m = self.OFFSET.match(c)
                if m:
                    offset = int(m.group(1))
                # Mobile first pages are drawn as the widest breakpoint shows them.
                m = self.WIDE_SPAN.match(c)
                if m and self.mobile_first and int(m.group(1)) > widest:
                    widest = int(m.group(1))
                    span = int(m.group(2))
            if "qs-col" in classes or any(self.SPAN.match(c) for c in classes):
                kind = "col"
                self.rows[-1].append((span, offset))
        self.stack.append(kind or "other")

    def handle_endtag(self, tag):
        if self.stack:
            self.stack.pop()

    def handle_startendtag(self, tag, attrs):
        pass


def layout_picture(page_html, columns, mobile_first, width=692, height=286):
    reader = GridReader(columns, mobile_first)
    reader.feed(page_html)
    # Columns that do not fit their row any more start a new line of it.
    rows = []
    for row in reader.rows:
        line, used = [], 0
        for span, offset in row:
            span = max(1, min(span, columns))
            if line and used + offset + span > columns:
                rows.append(line)
                line, used = [], 0
            line.append((span, offset))
            used += offset + span
        if line:
            rows.append(line)
    rows = rows or [[(columns, 0)]]
    margin, gap = 16, 10
    row_height = (height - 2 * margin - gap * (len(rows) - 1)) // len(rows)
    unit = (width - 2 * margin) / columns
    boxes = []
    for index, row in enumerate(rows):
        top = margin + index * (row_height + gap)
        at = 0
        for span, offset in row:
            at = min(at + offset, columns - span)
            left = margin + int(at * unit) + 3
            right = margin + int((at + span) * unit) - 3
            boxes.append((left, top, right, top + row_height))
            at += span
    background, box, edge = (246, 248, 251), (209, 226, 242), (94, 129, 172)

    def pixel(x, y):
        for (l, t, r, b) in boxes:
            if l <= x < r and t <= y < b:
                if x in (l, r - 1) or y in (t, b - 1):
                    return edge
                return box
        return background

    return png(width, height, pixel)


def minify(css):
    css = re.sub(r"/\*.*?\*/", "", css, flags=re.S)
    css = re.sub(r"\s+", " ", css)
    css = re.sub(r"\s*([{};:,>])\s*", r"\1", css)
    return css.replace(";}", "}").strip() + "\n"


def wireframe_picture(colours, width=240, height=180):
    background = colour(colours["background"])
    header = colour(colours["header"])
    text = colour(colours["text"])
    accent = colour(colours["accent"])

    def pixel(x, y):
        if y < 36:
            return header
        if 52 <= y < 60 and 16 <= x < 150:
            return text
        if 68 <= y < 74 and 16 <= x < 210:
            return text
        if 80 <= y < 86 and 16 <= x < 190:
            return text
        if 104 <= y < 160 and (16 <= x < 110 or 130 <= x < 224):
            return accent
        return background

    return png(width, height, pixel)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def make_layout(source, out):
    info = json.loads(read(os.path.join(source, "layout.json")).decode("utf-8"))
    page_html = read(os.path.join(source, "page.html")).decode("utf-8")
    project = {
        "app_id": "LoomsteadPro",
        "build_number": "2746",
        "pro_version": True,
        "layout_name": info["name"],
        "pages": [{"name": info["page"], "html": page_html, "headerContent": "", "pages": []}],
        "position": [0],
    }
    project.update(info.get("grid", {}))
    project_file = info["project"]
    project_archive = zip_bytes([("project.json", json.dumps(project, indent=1, sort_keys=True,
                                                             ensure_ascii=False).encode("utf-8"))])
    descriptor = {
        "layout_name": info["name"],
        "layout_description": info["description"],
        "layout_image": "preview.png",
        "project": project_file,
    }
    columns = int(info.get("grid", {}).get("max_columns", 12))
    mobile_first = bool(info.get("grid", {}).get("mobileFirst", False))
    write_zip(out, [
        ("descriptor.json", json.dumps(descriptor, indent=1, sort_keys=True, ensure_ascii=False).encode("utf-8")),
        ("preview.png", layout_picture(page_html, columns, mobile_first)),
        (project_file, project_archive),
    ])


def make_wireframe(source, out):
    info = json.loads(read(os.path.join(source, "wireframe.json")).decode("utf-8"))
    stem = os.path.splitext(os.path.basename(out))[0]
    full = read(os.path.join(source, "theme.css")).decode("utf-8")
    entries = [
        ("preview.png", wireframe_picture(info["preview"])),
        ("css/%s.css" % stem, full.encode("utf-8")),
        ("css/%s.min.css" % stem, minify(full).encode("utf-8")),
    ]
    resources = os.path.join(source, "resources")
    for name in sorted(os.listdir(resources)):
        entries.append(("resources/" + name, read(os.path.join(resources, name))))
    descriptor = {
        "wireframe_name": info["name"],
        "wireframe_description": info["description"],
        "wireframe_image": "preview.png",
        "wireframe_css": "css/%s.min.css" % stem,
        "wireframe_full_css": "css/%s.css" % stem,
        "wireframe_resources": "resources",
    }
    entries.append(("descriptor.json",
                    json.dumps(descriptor, indent=1, sort_keys=True, ensure_ascii=False).encode("utf-8")))
    write_zip(out, entries)


def main(argv):
    if len(argv) != 4 or argv[1] not in ("layout", "wireframe"):
        sys.stderr.write(__doc__)
        return 2
    (make_layout if argv[1] == "layout" else make_wireframe)(argv[2], argv[3])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
