#!/usr/bin/env python3
"""Headless Chromium's drawing of elements of a page: opens PAGE (a file) in
a window 1400 CSS pixels wide at DENSITY device pixels a CSS pixel, waits for
its load and its pictures, and writes OUT/<id>.png for each ID, the element's
box as drawn. Exit code 77 means Chromium is missing.

    element_shots.py PAGE DENSITY OUT ID...
"""
import base64
import os
import shutil
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'common'))
from chromium_pipe import Chrome, find_chromium  # noqa: E402

WAIT_S = 60


def main():
    page, density, out, ids = sys.argv[1], float(sys.argv[2]), sys.argv[3], sys.argv[4:]
    exe = find_chromium()
    if not exe:
        return 77
    profile = tempfile.mkdtemp(prefix='shots-')
    chrome = Chrome(exe, profile)
    try:
        target, session = chrome.open_tab(1400)
        chrome.call('Emulation.setDeviceMetricsOverride',
                    {'width': 1400, 'height': 900, 'deviceScaleFactor': density, 'mobile': False}, session)
        chrome.call('Page.navigate', {'url': 'file://' + os.path.abspath(page)}, session)
        chrome.wait_event('Page.loadEventFired', session, WAIT_S)
        deadline = time.time() + WAIT_S
        ready = ("Array.prototype.every.call(document.images, function (i) { return i.complete; })"
                 " && document.fonts.status === 'loaded'")
        while not chrome.evaluate(session, ready) and time.time() < deadline:
            time.sleep(0.05)
        for element in ids:
            box = chrome.evaluate(session, (
                "(function () { var e = document.getElementById(%r); if (!e) { return null; }"
                " var r = e.getBoundingClientRect();"
                " return [r.left + window.scrollX, r.top + window.scrollY, r.width, r.height]; })()") % element)
            if not box or not box[2] or not box[3]:
                print('element %s not drawn: %s' % (element, chrome.evaluate(session, (
                    "(function () { var e = document.getElementById(%r);"
                    " return e ? e.outerHTML.slice(0, 300) : 'none'; })()") % element)), file=sys.stderr)
                return 1
            shot = chrome.call('Page.captureScreenshot', {
                'format': 'png', 'captureBeyondViewport': True,
                'clip': {'x': box[0], 'y': box[1], 'width': box[2], 'height': box[3], 'scale': 1}}, session)
            with open(os.path.join(out, element + '.png'), 'wb') as f:
                f.write(base64.b64decode(shot['data']))
        return 0
    finally:
        chrome.close()
        shutil.rmtree(profile, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main())
