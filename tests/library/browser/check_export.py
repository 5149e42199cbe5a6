#!/usr/bin/env python3
"""Opens exported sites in headless Chromium and checks them.

    check_export.py <manifest.json>

The manifest lists cases: {"name", "folder", "page", "pages", "widths",
"canvas": {"<width>": [[left, width], ...]}, "expect" (optional, the same
form)}. For every exported page at one width: no script error, no console
error, no resource that failed to load. For "page" at every width: the
columns of every grid row, as parts of their row ([left, width], hidden
columns [0, 0]), equal the editor canvas's at the same width, and the
expected ones where the case gives them (within half a percent).

Chromium is driven over --remote-debugging-pipe with the Python standard
library only. Exit code 77: Chromium is missing.
"""
import json
import os
import shutil
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(HERE, '..', '..', 'common'))
from chromium_pipe import Chrome, find_chromium  # noqa: E402

with open(os.path.join(HERE, 'grid_columns.js'), encoding='utf-8') as f:
    COLUMNS_JS = f.read() + '(document)'


def problems_of(events, session):
    """Console errors, script errors and failed loads seen by the session."""
    out = []
    for e in events:
        if e.get('sessionId') != session:
            continue
        method, p = e.get('method'), e.get('params', {})
        if method == 'Runtime.exceptionThrown':
            out.append('script error: ' + p['exceptionDetails'].get('text', ''))
        elif method == 'Runtime.consoleAPICalled' and p.get('type') in ('error', 'assert'):
            out.append('console error: ' + json.dumps(p.get('args', []))[:300])
        elif method == 'Log.entryAdded' and p.get('entry', {}).get('level') == 'error':
            entry = p['entry']
            out.append('%s: %s %s' % (entry.get('source'), entry.get('text'), entry.get('url', '')))
        elif method == 'Network.loadingFailed':
            out.append('failed to load: %s (%s)' % (p.get('requestId'), p.get('errorText')))
    return out


def same_columns(got, want):
    return len(got) == len(want) and all(
        abs(a[0] - b[0]) <= 0.005 and abs(a[1] - b[1]) <= 0.005 for a, b in zip(got, want))


def open_page(chrome, url, width):
    target, session = chrome.open_tab(width, domains=('Page', 'Runtime', 'Log', 'Network'))
    chrome.call('Page.navigate', {'url': url}, session)
    chrome.wait_event('Page.loadEventFired', session)
    time.sleep(0.1)
    return target, session


def main():
    if len(sys.argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    exe = find_chromium()
    if not exe:
        print('Chromium not found; skipped')
        return 77
    with open(sys.argv[1], encoding='utf-8') as f:
        manifest = json.load(f)
    profile = tempfile.mkdtemp(prefix='export-chromium-')
    chrome = Chrome(exe, profile)
    failures = []
    try:
        for case in manifest['cases']:
            name = case['name']
            for page in case['pages']:
                url = 'file://' + os.path.join(case['folder'], page)
                target, session = open_page(chrome, url, 1200)
                chrome.evaluate(session, 'document.readyState')
                for p in problems_of(chrome.events, session):
                    failures.append('%s %s: %s' % (name, page, p))
                chrome.close_tab(target, session)
            for width in case['widths']:
                url = 'file://' + os.path.join(case['folder'], case['page'])
                target, session = open_page(chrome, url, width)
                got = json.loads(chrome.evaluate(session, COLUMNS_JS))
                want = case['canvas'][str(width)]
                chrome.close_tab(target, session)
                ok = same_columns(got, want)
                if not ok:
                    failures.append('%s at %dpx: the site shows %s, the canvas %s' % (name, width, got, want))
                expected = case.get('expect', {}).get(str(width))
                if expected is not None and not same_columns(got, expected):
                    ok = False
                    failures.append('%s at %dpx: the site shows %s, expected %s' % (name, width, got, expected))
                print('%s at %dpx: %s' % (name, width, 'same columns' if ok else 'DIFFERENT'))
    finally:
        chrome.close()
        shutil.rmtree(profile, ignore_errors=True)
    for f in failures:
        print('FAIL ' + f)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
