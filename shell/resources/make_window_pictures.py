#!/usr/bin/env python3
"""Draws the pictures of the pages bar and of the about window as PNG files.

Run once when a picture changes; the PNG files are kept beside this script and
compiled into the program's resource bundle (loomstead.qrc).
"""
import math
import os

from make_icons import CLEAR, pages, scaled, write_both, write_png

HERE = os.path.dirname(os.path.abspath(__file__))


def arrow(left):
    def draw(x, y):
        # The chevron's point lies where dx is smallest: at the left edge
        # for the left arrow ("<"), at the right edge for the right one.
        dx = x if left else (32 - x)
        # A round button with a white chevron.
        if math.hypot(x - 16, y - 16) <= 13:
            if abs(y - 16) <= 7 and abs((dx - 11) - abs(y - 16)) <= 2.2:
                return (255, 255, 255, 255)
            return (52, 101, 164, 255)
        return CLEAR
    return draw


def close_button(x, y):
    # Two states side by side: normal at the left, pressed at the right.
    half = 59
    pressed = x >= half
    lx = x - half if pressed else x
    if 4 <= lx <= 55 and 4 <= y <= 25:
        border = lx < 5 or lx > 54 or y < 5 or y > 24
        if border:
            return (90, 90, 90, 255)
        cx, cy = 29.5, 14.5
        if abs(abs(lx - cx) - abs(y - cy)) <= 1.2 and abs(y - cy) <= 6:
            return (255, 255, 255, 255)
        return (150, 30, 30, 255) if pressed else (204, 0, 0, 255)
    return CLEAR


def about(x, y):
    # A light ground with a grid motif on the left and a thin rule under the
    # version line.
    t = y / 300.0
    base = (int(250 - 18 * t), int(251 - 16 * t), int(253 - 10 * t), 255)
    if 30 <= x <= 150 and 40 <= y <= 250:
        gx, gy = (x - 30) % 30, (y - 40) % 30
        if gx < 24 and gy < 24:
            return (52, 101, 164, 255) if ((x - 30) // 30 + (y - 40) // 30) % 2 else (114, 159, 207, 255)
    if 170 <= x <= 560 and 106 <= y <= 107:
        return (52, 101, 164, 255)
    return base


def app_icon(size):
    """The program's icon: the grid motif of the about picture (the same
    colours and the same checkered order), four by four, on a clear ground."""
    pitch, square = 30.0, 24.0
    margin = (128 - (3 * pitch + square)) / 2

    def draw(x, y):
        gx, gy = x * 128.0 / size - margin, y * 128.0 / size - margin
        if gx < 0 or gy < 0 or gx >= 3 * pitch + square or gy >= 3 * pitch + square:
            return CLEAR
        if gx % pitch >= square or gy % pitch >= square:
            return CLEAR
        # The about picture's first square (top left) is the light one.
        dark = (int(gx // pitch) + int(gy // pitch)) % 2
        return (52, 101, 164, 255) if dark else (114, 159, 207, 255)
    return draw


# The desktop's icon theme folders (share/icons/hicolor) as they are
# installed.
DESKTOP_ICONS = [("../desktop/icons/%dx%d/apps/loomstead.png" % (n, n), n) for n in (32, 48, 64, 128, 256)]

PICTURES = [
    ("images/pages_win_32.png", 32, 32, scaled(pages, 32)),
    ("images/arrow_page_left_win_32.png", 32, 32, arrow(True)),
    ("images/arrow_page_right_win_32.png", 32, 32, arrow(False)),
    ("core/thanks_close_button.png", 118, 29, close_button),
    ("core/wvx_about_pro.png", 596, 300, about),
]

if __name__ == "__main__":
    for name, width, height, draw in PICTURES:
        write_both(name, width, draw, height)
    for name, size in DESKTOP_ICONS:
        path = os.path.join(HERE, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        write_png(path, size, app_icon(size))
