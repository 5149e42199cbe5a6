#!/usr/bin/env python3
"""Runs the editor page's test files in headless Chromium.

For each test file: a fresh tab gets the fake program, the fixtures, the
test runner and the test file before any script of the page (the way the
program publishes nativeApp), loads the built editor's index.html, evaluates
the five plain bundles in the program's order (S3, S4, S1, S5, S2), plays the
program's 14106, waits for the page to finish starting, runs the tests and
collects their results. Chromium is driven over --remote-debugging-pipe with
the Python standard library only. Exit code 77 means Chromium is missing.
Every file finds window.TEST_HANG, the address of a loopback server that
accepts connections and never answers, started and stopped by this run."""
import argparse
import base64
import glob
import hashlib
import json
import os
import shutil
import socket
import struct
import sys
import tempfile
import threading
import time
import zlib

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'common'))
from chromium_pipe import Chrome, find_chromium  # noqa: E402

BUNDLE_ORDER = ['s3', 's4', 's1', 's5', 's2']
EVENT_WAIT_S = 60  # the bound of every wait for the page: generous, for busy machines


def read(path):
    with open(path, encoding='utf-8') as f:
        return f.read()


def wait_until(chrome, session, expression):
    """Polls expression in the page until it holds or the bound has passed."""
    deadline = time.time() + EVENT_WAIT_S
    while not chrome.evaluate(session, expression) and time.time() < deadline:
        time.sleep(0.05)


class HangingServer:
    """Accepts connections on 127.0.0.1 and never answers them; close()
    stops it and drops every connection it holds."""

    def __init__(self):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.sock.bind(('127.0.0.1', 0))
        self.sock.listen(16)
        self.sock.settimeout(0.2)
        self.port = self.sock.getsockname()[1]
        self.held = []
        self.stopping = threading.Event()
        self.thread = threading.Thread(target=self._accept, daemon=True)
        self.thread.start()

    def _accept(self):
        while not self.stopping.is_set():
            try:
                self.held.append(self.sock.accept()[0])
            except socket.timeout:
                continue
            except OSError:
                return

    def close(self):
        self.stopping.set()
        self.thread.join(5)
        self.sock.close()
        for c in self.held:
            c.close()


def run_file(chrome, args, test_file, artifacts):
    target, session = chrome.open_tab(1400)
    try:
        prelude = '\n;\n'.join(read(os.path.join(args.harness, f)) for f in ('fixtures.js', 'fake-program.js', 'testlib.js'))
        prelude += '\n;\nwindow.TEST_BUNDLE_DIR = %s;\n' % json.dumps('file://' + os.path.abspath(args.bundles))
        prelude += 'window.TEST_PHOTO = %s;\n' % json.dumps(args.photo)
        prelude += 'window.TEST_HANG = %s;\n' % json.dumps('http://127.0.0.1:%d/' % args.hanging.port)
        prelude += read(test_file)
        # The prelude runs in every frame; the canvas frame must not get it.
        prelude = 'if (window.top === window) {\n' + prelude + '\n}\n'
        chrome.call('Page.addScriptToEvaluateOnNewDocument', {'source': prelude}, session)
        index = 'file://' + os.path.join(os.path.abspath(args.editor), getattr(args, 'page', 'index.html'))
        chrome.events = [e for e in chrome.events if e.get('sessionId') != session]
        chrome.call('Page.navigate', {'url': index}, session)
        chrome.wait_event('Page.loadEventFired', session)
        for b in BUNDLE_ORDER:
            chrome.evaluate(session, read(os.path.join(args.bundles, 'editor-%s.js' % b)))
        chrome.evaluate(session, 'FakeProgram.isReady()')
        deadline = time.time() + EVENT_WAIT_S
        while not chrome.evaluate(session, 'FakeProgram.ready()'):
            if time.time() > deadline:
                state = chrome.evaluate(session, 'JSON.stringify({calls: FakeProgram.calls.map(function (c) { return c.controller + "/" + c.method; }), '
                                        'logs: FakeProgram.logs, recent: window.LoomsteadEditor && window.LoomsteadEditor.log ? window.LoomsteadEditor.log.recent() : null})')
                errors = [e['params']['exceptionDetails'] for e in chrome.events
                          if e.get('sessionId') == session and e.get('method') == 'Runtime.exceptionThrown']
                raise TimeoutError('the page did not finish starting: %s %s' % (state, errors))
            time.sleep(0.05)
        wait_until(chrome, session, 'T.settled()')
        time.sleep((chrome.evaluate(session, 'T.settleMs') or 0) / 1000.0)
        result = json.loads(chrome.evaluate(session, 'JSON.stringify(T.run())', timeout=120))
        if chrome.evaluate(session, 'T.later.length'):
            wait_until(chrome, session, 'T.laterReady()')
            time.sleep((chrome.evaluate(session, 'T.laterQuietMs()') or 0) / 1000.0)
            second = json.loads(chrome.evaluate(session, 'JSON.stringify(T.run(true))', timeout=120))
            result['count'] += second['count']
            result['passed'] += second['passed']
            result['failed'] += second['failed']
        widths = chrome.evaluate(session, 'JSON.stringify(T.screenshotWidths)')
        for w in json.loads(widths or '[]'):
            chrome.evaluate(session, 'T.showWidth(%d)' % w)
            shot = chrome.call('Page.captureScreenshot', {'format': 'png'}, session)
            name = '%s-chromium-%d.png' % (os.path.basename(test_file).replace('.test.js', ''), w)
            with open(os.path.join(artifacts, name), 'wb') as f:
                f.write(base64.b64decode(shot['data']))
        errors = [e for e in chrome.events if e.get('sessionId') == session and e.get('method') == 'Runtime.exceptionThrown']
        for e in errors:
            d = e['params']['exceptionDetails']
            result['failed'].append({'name': 'uncaught exception', 'message': d.get('text', '') + ' ' +
                                     d.get('exception', {}).get('description', '')})
        return result
    finally:
        chrome.close_tab(target, session)


def png(width, height, rgb):
    """A PNG of one colour, written with the standard library."""
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)
    rows = b''.join(b'\0' + bytes(rgb) * width for _ in range(height))
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b''))


def copy_editor(editor, scratch):
    """The built editor in a folder of this run, with a project picture in
    its layout folder's "images" (where the program keeps the open project's
    pictures); answers the copy's folder and the picture's address."""
    target = os.path.join(scratch, 'editor')
    shutil.copytree(editor, target)
    picture = png(40, 30, (200, 40, 40))
    address = 'images/%s.png' % hashlib.sha256(picture).hexdigest()
    os.makedirs(os.path.join(target, 'layout', 'images'), exist_ok=True)
    with open(os.path.join(target, 'layout', address), 'wb') as f:
        f.write(picture)
    return target, address


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--editor', required=True, help='the built editor folder (library/editor)')
    ap.add_argument('--bundles', required=True, help='the folder of the plain bundles')
    ap.add_argument('--harness', default=os.path.dirname(os.path.abspath(__file__)))
    ap.add_argument('--tests', default=os.path.join(os.path.dirname(os.path.abspath(__file__)), 'js'))
    ap.add_argument('--artifacts', default=None)
    ap.add_argument('--filter', default='')
    args = ap.parse_args()
    exe = find_chromium()
    if not exe:
        print('Chromium not found; skipped')
        return 77
    artifacts = args.artifacts or tempfile.mkdtemp(prefix='editor-shots-')
    os.makedirs(artifacts, exist_ok=True)
    profile = tempfile.mkdtemp(prefix='editor-chromium-')
    args.editor, args.photo = copy_editor(args.editor, profile)
    chrome = Chrome(exe, profile)
    args.hanging = HangingServer()
    total = 0
    failures = 0
    try:
        for test_file in sorted(glob.glob(os.path.join(args.tests, '*.test.js'))):
            if args.filter and args.filter not in os.path.basename(test_file):
                continue
            name = os.path.basename(test_file)
            try:
                r = run_file(chrome, args, test_file, artifacts)
            except Exception as e:  # a file that cannot run is one failure
                print('FAIL %s: %s' % (name, e))
                failures += 1
                continue
            total += r['count']
            for f in r['failed']:
                print('FAIL %s: %s: %s' % (name, f['name'], f['message']))
                failures += 1
            print('%s: %d of %d passed (%s)' % (name, r['passed'], r['count'], r['engine']))
    finally:
        chrome.close()
        args.hanging.close()
        shutil.rmtree(profile, ignore_errors=True)
    print('%d tests, %d failures; screenshots in %s' % (total, failures, artifacts))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
