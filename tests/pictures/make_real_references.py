#!/usr/bin/env python3
"""Makes what the real-picture fidelity test reads beside the real pictures
(fixtures/fidelity/real): the pictures derived from them (derived/: a photo
with each EXIF orientation, pictures carrying a colour profile other than
sRGB), and headless Chromium's drawing of each case of real/cases.txt, over
white, at the case's scale, into fixtures/real-references/ (a case Chromium
shows as a broken image gets no drawing: the script checks that it shows
none).

Run once, by hand, when the pictures or the cases change:
  python3 tests/pictures/make_real_references.py
Chromium draws in sRGB (--force-color-profile=srgb), each case's picture as
an <img> of the case's size in CSS pixels, at the case's device pixels a CSS
pixel."""
import base64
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
sys.path.insert(0, HERE)
from chromium_pipe import Chrome, find_chromium  # noqa: E402
from make_png_references import png_chunk, read_rgb, write_rgb  # noqa: E402

REAL = os.path.join(HERE, 'fixtures', 'fidelity', 'real')
OUT = os.path.join(HERE, 'fixtures', 'real-references')
EVENT_WAIT_S = 60
PAGE = ('<!DOCTYPE html><html><head><style>html,body{margin:0;padding:0;background:#fff}'
        'img{display:block}</style></head><body><img id="a" src="%s"%s></body></html>')


def jpeg_with_segment(jpeg, marker, body):
    """jpeg with a segment of marker and body after its JFIF segment (or its
    start, when it has none)."""
    at = 2
    if jpeg[2:4] == b'\xff\xe0':
        at = 4 + struct.unpack('>H', jpeg[4:6])[0]
    return jpeg[:at] + b'\xff' + bytes([marker]) + struct.pack('>H', len(body) + 2) + body + jpeg[at:]


def exif_orientation(n):
    """An EXIF segment's body saying orientation n (Motorola byte order)."""
    tiff = b'MM\0*' + struct.pack('>I', 8) + struct.pack('>H', 1) + struct.pack('>HHIHH', 0x0112, 3, 1, n, 0) + \
        struct.pack('>I', 0)
    return b'Exif\0\0' + tiff


def png_with_iccp(png, name, profile):
    """png with an iCCP chunk of profile after its header chunk."""
    at = 8 + 8 + 13 + 4
    return png[:at] + png_chunk(b'iCCP', name + b'\0\0' + zlib.compress(profile, 9)) + png[at:]


def read(path):
    with open(os.path.join(REAL, path), 'rb') as f:
        return f.read()


def write_derived():
    """derived/: each picture made from a real one, its bytes otherwise
    unchanged (a segment or a chunk added)."""
    folder = os.path.join(REAL, 'derived')
    os.makedirs(folder, exist_ok=True)
    made = {}
    guitar = read('inkscape-tutorials/oldguitar.jpg')
    for n in range(1, 9):
        made['oldguitar-exif%d.jpg' % n] = jpeg_with_segment(guitar, 0xe1, exif_orientation(n))
    adobe = read('icc-profiles-free/compatibleWithAdobeRGB1998.icc')
    lstar = read('icc-profiles-free/LStar-RGB.icc')
    icc = lambda profile: b'ICC_PROFILE\0\1\1' + profile  # noqa: E731
    made['oldguitar-adobergb.jpg'] = jpeg_with_segment(guitar, 0xe2, icc(adobe))
    made['ticotico-lstar.jpg'] = jpeg_with_segment(read('inkscape/ticotico.jpg'), 0xe2, icc(lstar))
    made['plasma-preview-adobergb.png'] = png_with_iccp(read('desktop-base/plasma-preview.png'), b'AdobeRGB', adobe)
    made['spacefun-earth1-lstar.png'] = png_with_iccp(read('desktop-base/spacefun-earth1.png'), b'LStar-RGB', lstar)
    for name, data in made.items():
        with open(os.path.join(folder, name), 'wb') as f:
            f.write(data)


def cases():
    """(kind, path, scale, size) of each line of cases.txt; size: 'own' or
    'WxH' in CSS pixels."""
    out = []
    with open(os.path.join(REAL, 'cases.txt'), encoding='utf-8') as f:
        for line in f:
            fields = line.split()
            if fields and not fields[0].startswith('#'):
                out.append((fields[0], fields[1], int(fields[2]), fields[3]))
    return out


def reference_name(path, scale, size):
    return '%s@%dx-%s.png' % (path.replace('/', '_'), scale, size)


def draw(chrome, session, folder, path, scale, size):
    """Chromium's drawing of the case over white; None when it shows a
    broken image."""
    url = 'file://' + os.path.join(REAL, path)
    style = ''
    if size != 'own':
        w, h = size.split('x')
        style = ' style="width:%spx;height:%spx"' % (w, h)
    chrome.call('Emulation.setDeviceMetricsOverride',
                {'width': 1400, 'height': 1000, 'deviceScaleFactor': scale, 'mobile': False}, session)
    page = os.path.join(folder, 'page.html')
    with open(page, 'w', encoding='utf-8') as f:
        f.write(PAGE % (url, style))
    chrome.call('Page.navigate', {'url': 'file://' + page}, session)
    chrome.wait_event('Page.loadEventFired', session)
    deadline = time.time() + EVENT_WAIT_S
    while not chrome.evaluate(session, "document.getElementById('a').complete"):
        if time.time() > deadline:
            raise RuntimeError('Chromium did not load ' + path)
        time.sleep(0.05)
    if not chrome.evaluate(session, "document.getElementById('a').naturalWidth > 0"):
        return None
    box = chrome.evaluate(session, "(() => { const r = document.getElementById('a').getBoundingClientRect();"
                                   " return [r.width, r.height] })()")
    # The decode of a large picture may end after the load event.
    chrome.evaluate(session, "document.getElementById('a').decode().then(() => 1)")
    time.sleep(0.3)
    shot = chrome.call('Page.captureScreenshot', {
        'format': 'png', 'captureBeyondViewport': True,
        'clip': {'x': 0, 'y': 0, 'width': box[0], 'height': box[1], 'scale': 1}}, session)
    return read_rgb(base64.b64decode(shot['data']))


def main():
    exe = find_chromium()
    if not exe:
        print('chromium is missing', file=sys.stderr)
        return 77
    write_derived()
    os.makedirs(OUT, exist_ok=True)
    folder = tempfile.mkdtemp(prefix='real-references-')
    chrome = Chrome(exe, os.path.join(folder, 'profile'),
                    ['--force-color-profile=srgb', '--disable-lcd-text'])
    try:
        target, session = chrome.open_tab(1400, 1000)
        for kind, path, scale, size in cases():
            rows = draw(chrome, session, folder, path, scale, size)
            name = reference_name(path, scale, size)
            if kind == 'svg-no-namespace':
                if rows is not None:
                    print('Chromium drew ' + path, file=sys.stderr)
                    return 1
                continue
            if rows is None:
                print('Chromium did not draw ' + path, file=sys.stderr)
                return 1
            write_rgb(rows, os.path.join(OUT, name))
            print('%-18s %-60s %dx%d' % (kind, name, len(rows[0]), len(rows)))
        chrome.close_tab(target, session)
    finally:
        chrome.close()
        shutil.rmtree(folder, ignore_errors=True)
    return 0


if __name__ == '__main__':
    sys.exit(main())
