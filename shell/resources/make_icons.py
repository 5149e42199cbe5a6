#!/usr/bin/env python3
"""Draws the tool-bar and menu icons of the main window as small PNG files.

Run once when an icon changes; the PNG files are kept beside this script and
compiled into the program's resource bundle (loomstead.qrc).
"""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def write_png(path, width, pixel, height=None):
    """Writes an RGBA picture of width x height (square when height is not
    given); pixel(x, y) gives the colour at the pixel's centre."""
    height = width if height is None else height
    rows = []
    for y in range(height):
        row = bytearray([0])
        for x in range(width):
            row.extend(pixel(x + 0.5, y + 0.5))
        rows.append(bytes(row))
    raw = b"".join(rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


CLEAR = (0, 0, 0, 0)


def inside_round_rect(x, y, x0, y0, x1, y1, r):
    if x < x0 or x > x1 or y < y0 or y > y1:
        return False
    cx = min(max(x, x0 + r), x1 - r)
    cy = min(max(y, y0 + r), y1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def scaled(draw, size):
    f = size / 32.0
    return lambda x, y: draw(x / f, y / f)


def at2x(name):
    """The name of a picture's double-density copy: Qt's "@2x" form, which
    the program loads beside the picture for screens of 144 DPI and more."""
    stem, ext = os.path.splitext(name)
    return stem + "@2x" + ext


def write_both(name, width, draw, height=None):
    """Writes a picture drawn on a width x height grid, and its copy at twice
    the pixels drawn from the same shapes (not blown up)."""
    height = width if height is None else height
    write_png(os.path.join(HERE, name), width, draw, height)
    write_png(os.path.join(HERE, at2x(name)), 2 * width, lambda x, y: draw(x / 2.0, y / 2.0), 2 * height)


def disk(x, y):
    if inside_round_rect(x, y, 4, 4, 28, 28, 3):
        if 9 <= x <= 23 and 4 <= y <= 13:
            return (230, 236, 244, 255)
        if 8 <= x <= 24 and 18 <= y <= 28:
            return (250, 250, 250, 255)
        return (52, 101, 164, 255)
    return CLEAR


def page(x, y):
    if 7 <= x <= 25 and 3 <= y <= 29:
        if x + (29 - y) * 0 > 25 - max(0, 9 - y) and y < 9:
            return CLEAR
        if 10 <= x <= 22 and y in range(12, 26) and int(y) % 4 == 0:
            return (150, 160, 175, 255)
        if x < 8 or x > 24 or y < 4 or y > 28:
            return (110, 120, 135, 255)
        return (252, 252, 252, 255)
    return CLEAR


def folder(x, y):
    if inside_round_rect(x, y, 3, 8, 16, 14, 2):
        return (196, 160, 0, 255)
    if inside_round_rect(x, y, 3, 11, 29, 27, 2):
        return (237, 212, 0, 255) if y > 14 else (214, 180, 0, 255)
    return CLEAR


def screen(x, y):
    if inside_round_rect(x, y, 3, 5, 29, 23, 2):
        if 5 <= x <= 27 and 7 <= y <= 21:
            return (114, 159, 207, 255)
        return (46, 52, 54, 255)
    if 13 <= x <= 19 and 23 <= y <= 27:
        return (85, 87, 83, 255)
    if 9 <= x <= 23 and 27 <= y <= 29:
        return (46, 52, 54, 255)
    return CLEAR


def cog(x, y):
    dx, dy = x - 16, y - 16
    r = math.hypot(dx, dy)
    a = math.atan2(dy, dx)
    outer = 12 + (2.5 if math.cos(8 * a) > 0.3 else 0)
    if r <= outer and r >= 4.5:
        return (117, 80, 123, 255)
    return CLEAR


def cloud_up(x, y):
    blobs = [(11, 18, 6), (18, 14, 7), (24, 19, 5)]
    in_cloud = any((x - cx) ** 2 + (y - cy) ** 2 <= r * r for cx, cy, r in blobs) or (8 <= x <= 26 and 18 <= y <= 24)
    arrow = (14 <= x <= 18 and 14 <= y <= 24) or (y >= 10 and y <= 16 and abs(x - 16) <= (y - 10))
    if arrow and 8 <= y <= 25:
        return (255, 255, 255, 255)
    if in_cloud:
        return (52, 101, 164, 255)
    return CLEAR


def eye(x, y):
    dx, dy = (x - 16) / 13.0, (y - 16) / 8.0
    if dx * dx + dy * dy <= 1:
        r = math.hypot(x - 16, y - 16)
        if r <= 3:
            return (20, 20, 20, 255)
        if r <= 6:
            return (78, 154, 6, 255)
        return (250, 250, 250, 255) if dx * dx + dy * dy < 0.8 else (46, 52, 54, 255)
    return CLEAR


def help_icon(x, y):
    r = math.hypot(x - 16, y - 16)
    if r <= 14:
        q = (abs(math.hypot(x - 16, y - 12) - 5) <= 1.6 and not (y > 12 and x < 16)) or (15 <= x <= 17.5 and 16 <= y <= 20) or (15 <= x <= 17.5 and 23 <= y <= 25.5)
        return (255, 255, 255, 255) if q else (52, 101, 164, 255)
    return CLEAR


def pages(x, y):
    for off, shade in ((6, 200), (3, 225), (0, 250)):
        if 6 + off <= x <= 22 + off and 4 + off <= y <= 24 + off:
            edge = x < 7 + off or x > 21 + off or y < 5 + off or y > 23 + off
            return (110, 120, 135, 255) if edge else (shade, shade, shade, 255)
    return CLEAR


def play(x, y):
    if inside_round_rect(x, y, 2, 6, 30, 26, 4):
        if 12 <= x <= 22 and abs(y - 16) <= (22 - x) * 0.55:
            return (255, 255, 255, 255)
        return (204, 0, 0, 255)
    return CLEAR


def book(x, y):
    if 5 <= x <= 27 and 6 <= y <= 27:
        if abs(x - 16) < 1:
            return (46, 52, 54, 255)
        return (52, 101, 164, 255) if (y < 8 or y > 25) else (238, 238, 236, 255)
    return CLEAR


def page_upright(x, y):
    """A page with a folded corner filling a 9 x 12 grid: the page manager
    draws it at that size beside a page's name, so the page itself is as
    tall as the text."""
    if x - 6 > y:
        return CLEAR
    if x - 6 > y - 1 or x < 1 or x > 8 or y < 1 or y > 11:
        return (110, 120, 135, 255)
    if 2 <= x <= 7 and int(y) in (4, 6, 8):
        return (150, 160, 175, 255)
    return (252, 252, 252, 255)


ICONS = [
    ("images/disk_win_32.png", disk, 32),
    ("images/page_win_32.png", page, 32),
    ("images/folder_open_win_32.png", folder, 32),
    ("images/screen_win_32.png", screen, 32),
    ("images/cog_win_32.png", cog, 32),
    ("images/cloud_arrow_up_win_32.png", cloud_up, 32),
    ("images/eye_win_32.png", eye, 32),
    ("images/help_16.png", help_icon, 16),
    ("images/reading-manual-win-62.png", book, 62),
    ("images/play-video-win-62.png", play, 62),
    ("images/pages-win-62.png", pages, 62),
    ("core/screen_32.png", screen, 32),
    ("core/iconpage.png", page_upright, 9, 12),
]

if __name__ == "__main__":
    for name, draw, *size in ICONS:
        if len(size) == 2:  # drawn on its own grid
            write_both(name, size[0], draw, size[1])
        else:
            write_both(name, size[0], scaled(draw, size[0]))
