#!/usr/bin/env python3
"""Makes the browser's drawings the PNG fidelity test compares the canvas's
copies with: every PNG of the fidelity pictures (png/, damaged files apart),
and a few written here (fixtures/png-own: primaries of their own), shown by
headless Chromium at its own size, once over white and once over black,
side by side in one PNG (white on the left).

Run once, by hand, when the pictures change:
  python3 tests/pictures/make_png_references.py [FIDELITY] [OUT]
FIDELITY defaults to tests/pictures/fixtures/fidelity, OUT to
tests/pictures/fixtures/png. Chromium draws in sRGB at one device pixel a
CSS pixel (--force-color-profile=srgb), so an sRGB PNG comes out with its
own bytes; --check says whether it does, on a picture made here."""
import argparse
import base64
import glob
import os
import shutil
import struct
import sys
import tempfile
import time
import zlib

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'common'))
from chromium_pipe import Chrome, find_chromium  # noqa: E402

EVENT_WAIT_S = 60
PAGE = ('<!DOCTYPE html><html><head><style>html,body{margin:0;padding:0;background:#fff}'
        'div{display:inline-block;line-height:0;vertical-align:top}img{display:block}</style></head><body>'
        '<div style="background:#fff"><img id="a" src="%s"></div>'
        '<div style="background:#000"><img id="b" src="%s"></div></body></html>')


def png_chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)


def read_rgb(png):
    """The rows of an 8-bit RGB or RGBA PNG (Chromium's screenshots), as
    lists of (r, g, b) tuples."""
    pos, idat, header = 8, b'', None
    while pos < len(png):
        size, kind = struct.unpack('>I4s', png[pos:pos + 8])
        body = png[pos + 8:pos + 8 + size]
        if kind == b'IHDR':
            header = struct.unpack('>IIBBBBB', body)
        elif kind == b'IDAT':
            idat += body
        pos += 12 + size
    width, height, bits, colour, _, _, interlace = header
    assert bits == 8 and colour in (2, 6) and interlace == 0, header
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        previous = line
    return rows


def write_rgb(rows, path):
    """rows as an 8-bit RGB PNG, compressed hard (they live in the tree)."""
    height, width = len(rows), len(rows[0])
    raw, previous = b'', bytes(width * 3)
    for row in rows:
        line = bytes(v for px in row for v in px)
        # Each row by the filter of least sum of differences.
        best = None
        for kind in range(5):
            out = bytearray(len(line))
            for i in range(len(line)):
                a = line[i - 3] if i >= 3 else 0
                b = previous[i]
                c = previous[i - 3] if i >= 3 else 0
                if kind == 0:
                    p = 0
                elif kind == 1:
                    p = a
                elif kind == 2:
                    p = b
                elif kind == 3:
                    p = (a + b) // 2
                else:
                    q = a + b - c
                    pa, pb, pc = abs(q - a), abs(q - b), abs(q - c)
                    p = a if pa <= pb and pa <= pc else b if pb <= pc else c
                out[i] = (line[i] - p) & 255
            cost = sum(v if v < 128 else 256 - v for v in out)
            if best is None or cost < best[0]:
                best = (cost, bytes([kind]) + bytes(out))
        raw += best[1]
        previous = line
    data = (b'\x89PNG\r\n\x1a\n' + png_chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0)) +
            png_chunk(b'IDAT', zlib.compress(raw, 9)) + png_chunk(b'IEND', b''))
    with open(path, 'wb') as f:
        f.write(data)


def write_own(folder):
    """The pictures of our own: an RGB ramp with Adobe RGB's primaries in a
    cHRM, with a gAMA beside it (converted) and without (left as it is)."""
    os.makedirs(folder, exist_ok=True)
    width, height = 64, 32
    raw = b''.join(b'\0' + bytes(v for x in range(width) for v in (x * 4, y * 8, (x * 3 + y * 5) & 255))
                   for y in range(height))
    primaries = png_chunk(b'cHRM', struct.pack('>8I', 31270, 32900, 64000, 33000, 21000, 71000, 15000, 6000))
    gamma = png_chunk(b'gAMA', struct.pack('>I', 45455))
    for name, chunks in (('wide-primaries-gamma.png', gamma + primaries), ('wide-primaries.png', primaries)):
        with open(os.path.join(folder, name), 'wb') as f:
            f.write(b'\x89PNG\r\n\x1a\n' + png_chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0)) +
                    chunks + png_chunk(b'IDAT', zlib.compress(raw, 9)) + png_chunk(b'IEND', b''))


def own_size(path):
    with open(path, 'rb') as f:
        return struct.unpack('>II', f.read(24)[16:24])


def draw(chrome, session, folder, picture):
    """Chromium's drawing of picture over white and over black, side by side."""
    width, height = own_size(picture)
    url = 'file://' + os.path.abspath(picture)
    page = os.path.join(folder, 'page.html')
    with open(page, 'w', encoding='utf-8') as f:
        f.write(PAGE % (url, url))
    chrome.call('Page.navigate', {'url': 'file://' + page}, session)
    chrome.wait_event('Page.loadEventFired', session)
    ready = "['a','b'].every(i => { const e = document.getElementById(i); return e.complete && e.naturalWidth > 0 })"
    deadline = time.time() + EVENT_WAIT_S
    while not chrome.evaluate(session, ready):
        if time.time() > deadline:
            raise RuntimeError('Chromium did not draw ' + picture)
        time.sleep(0.05)
    shot = chrome.call('Page.captureScreenshot', {
        'format': 'png', 'captureBeyondViewport': False,
        'clip': {'x': 0, 'y': 0, 'width': 2 * width, 'height': height, 'scale': 1}}, session)
    rows = read_rgb(base64.b64decode(shot['data']))
    assert len(rows) == height and len(rows[0]) == 2 * width, (picture, len(rows), len(rows[0]))
    return rows


def check(chrome, session, folder):
    """An sRGB PNG with no colour chunks must come back byte for byte."""
    width, height = 64, 16
    rows = [[((x * 4) & 255, (y * 16) & 255, (x * 7 + y * 3) & 255) for x in range(width)] for y in range(height)]
    picture = os.path.join(folder, 'known.png')
    write_rgb(rows, picture)
    shot = draw(chrome, session, folder, picture)
    bad = sum(1 for y in range(height) for x in range(width) if shot[y][x] != rows[y][x] or
              shot[y][x + width] != rows[y][x])
    print('known sRGB picture: %d of %d pixels changed' % (bad, width * height))
    return bad == 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('fidelity', nargs='?', default=os.path.join(HERE, 'fixtures', 'fidelity'))
    parser.add_argument('out', nargs='?', default=os.path.join(HERE, 'fixtures', 'png'))
    parser.add_argument('--check', action='store_true')
    args = parser.parse_args()
    exe = find_chromium()
    if not exe:
        print('chromium is missing', file=sys.stderr)
        return 77
    folder = tempfile.mkdtemp(prefix='png-references-')
    chrome = Chrome(exe, os.path.join(folder, 'profile'),
                    ['--force-color-profile=srgb', '--force-device-scale-factor=1', '--disable-lcd-text'])
    try:
        target, session = chrome.open_tab(1200, 900)
        if not check(chrome, session, folder):
            return 1
        if args.check:
            return 0
        root = os.path.join(os.path.abspath(args.fidelity), 'png')
        pictures = sorted(p for p in glob.glob(os.path.join(root, '**', '*.png'), recursive=True)
                          if os.sep + 'crashers' + os.sep not in p)
        if not pictures:
            print('no pictures under ' + root, file=sys.stderr)
            return 1
        own = os.path.join(HERE, 'fixtures', 'png-own')
        write_own(own)
        named = [(p, os.path.relpath(p, root)) for p in pictures]
        named += [(p, os.path.join('own', os.path.basename(p))) for p in sorted(glob.glob(os.path.join(own, '*.png')))]
        for picture, name in named:
            out = os.path.join(args.out, name)
            os.makedirs(os.path.dirname(out), exist_ok=True)
            write_rgb(draw(chrome, session, folder, picture), out)
        print('%d drawings written to %s' % (len(named), args.out))
        chrome.close_tab(target, session)
    finally:
        chrome.close()
        shutil.rmtree(folder, ignore_errors=True)
    return 0


if __name__ == '__main__':
    sys.exit(main())
