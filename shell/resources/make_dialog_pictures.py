#!/usr/bin/env python3
"""Draws the zoom buttons of the wireframe chooser as small PNG files.

Run once when a picture changes; the PNG files are kept in images/ and
compiled into the program's resource bundle (loomstead.qrc).
"""
import os

from make_icons import CLEAR, scaled, write_both

HERE = os.path.dirname(os.path.abspath(__file__))
DARK = (70, 70, 70, 255)


def magnifier(plus):
    # A lens of radius 10 at (13, 13) with a handle to the bottom right, and
    # a minus (or plus) in the lens; drawn on a 32-pixel grid.
    def pixel(x, y):
        d = ((x - 13) ** 2 + (y - 13) ** 2) ** 0.5
        if 8.5 <= d <= 11:
            return DARK
        if 19 <= x <= 29 and 19 <= y <= 29 and abs((x - y)) <= 2.2:
            return DARK
        if d < 8.5:
            if 8 <= x <= 18 and 11.8 <= y <= 14.2:
                return DARK
            if plus and 8 <= y <= 18 and 11.8 <= x <= 14.2:
                return DARK
            return (245, 245, 245, 255)
        return CLEAR

    return pixel


if __name__ == "__main__":
    write_both("images/zoom_out.png", 24, scaled(magnifier(False), 24))
    write_both("images/zoom-in.png", 32, magnifier(True))
