#!/usr/bin/env python3
"""Runs the editor page's test files in headless Chromium.

For each test file: a fresh tab gets the fake program, the fixtures, the
test runner and the test file before any script of the page (the way the
program publishes nativeApp), loads the built editor's index.html, evaluates
the five plain bundles in the program's order (S3, S4, S1, S5, S2), plays the
program's 14106, waits for the page to finish starting, runs the tests and
collects their results. Chromium is driven over --remote-debugging-pipe with
the Python standard library only. Exit code 77 means Chromium is missing."""
import argparse
import base64
import glob
import json
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time

BUNDLE_ORDER = ['s3', 's4', 's1', 's5', 's2']


def find_chromium():
    for c in ('/usr/lib/chromium/chromium', 'chromium-headless-shell', 'chromium', 'chromium-browser'):
        p = c if os.path.isabs(c) else shutil.which(c)
        if p and os.path.exists(p):
            return p
    return None


class Chrome:
    def __init__(self, exe, profile):
        r1, w1 = os.pipe()
        r2, w2 = os.pipe()

        def child_fds():
            a = os.dup(r1)
            b = os.dup(w2)
            os.dup2(a, 3)
            os.dup2(b, 4)
            os.set_inheritable(3, True)
            os.set_inheritable(4, True)

        self.proc = subprocess.Popen(
            [exe, '--headless', '--no-sandbox', '--disable-gpu', '--remote-debugging-pipe', '--no-first-run',
             '--allow-file-access-from-files', '--disable-extensions', '--hide-scrollbars', '--mute-audio',
             '--user-data-dir=' + profile, 'about:blank'],
            preexec_fn=child_fds, close_fds=False, stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(r1)
        os.close(w2)
        self.w = w1
        self.r = r2
        self.buf = b''
        self.next_id = 0
        self.events = []

    def _read_message(self, deadline):
        while b'\0' not in self.buf:
            left = deadline - time.time()
            if left <= 0:
                raise TimeoutError('no answer from Chromium')
            ready, _, _ = select.select([self.r], [], [], left)
            if ready:
                chunk = os.read(self.r, 1 << 20)
                if not chunk:
                    raise RuntimeError('Chromium closed the pipe')
                self.buf += chunk
        msg, self.buf = self.buf.split(b'\0', 1)
        return json.loads(msg)

    def call(self, method, params=None, session=None, timeout=30):
        self.next_id += 1
        m = {'id': self.next_id, 'method': method, 'params': params or {}}
        if session:
            m['sessionId'] = session
        data = json.dumps(m).encode() + b'\0'
        while data:
            n = os.write(self.w, data)
            data = data[n:]
        deadline = time.time() + timeout
        while True:
            msg = self._read_message(deadline)
            if msg.get('id') == self.next_id:
                if 'error' in msg:
                    raise RuntimeError('%s: %s' % (method, msg['error']))
                return msg.get('result', {})
            self.events.append(msg)

    def wait_event(self, name, session, timeout=15):
        deadline = time.time() + timeout
        while True:
            for i, e in enumerate(self.events):
                if e.get('method') == name and e.get('sessionId') == session:
                    del self.events[i]
                    return e
            self.events.append(self._read_message(deadline))

    def evaluate(self, session, expression, timeout=30):
        r = self.call('Runtime.evaluate', {'expression': expression, 'returnByValue': True}, session, timeout)
        if 'exceptionDetails' in r:
            d = r['exceptionDetails']
            raise RuntimeError('script error: %s %s' % (d.get('text'), d.get('exception', {}).get('description', '')))
        return r.get('result', {}).get('value')

    def close(self):
        try:
            self.proc.kill()
            self.proc.wait(10)
        except Exception:
            pass


def read(path):
    with open(path, encoding='utf-8') as f:
        return f.read()


def run_file(chrome, args, test_file, artifacts):
    target = chrome.call('Target.createTarget', {'url': 'about:blank'})['targetId']
    session = chrome.call('Target.attachToTarget', {'targetId': target, 'flatten': True})['sessionId']
    try:
        chrome.call('Page.enable', session=session)
        chrome.call('Runtime.enable', session=session)
        chrome.call('Emulation.setDeviceMetricsOverride',
                    {'width': 1400, 'height': 900, 'deviceScaleFactor': 1, 'mobile': False}, session)
        prelude = '\n;\n'.join(read(os.path.join(args.harness, f)) for f in ('fixtures.js', 'fake-program.js', 'testlib.js'))
        prelude += '\n;\nwindow.TEST_BUNDLE_DIR = %s;\n' % json.dumps('file://' + os.path.abspath(args.bundles))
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
        deadline = time.time() + 15
        while not chrome.evaluate(session, 'FakeProgram.ready()'):
            if time.time() > deadline:
                state = chrome.evaluate(session, 'JSON.stringify({calls: FakeProgram.calls.map(function (c) { return c.controller + "/" + c.method; }), '
                                        'logs: FakeProgram.logs, recent: window.LoomsteadEditor && window.LoomsteadEditor.log ? window.LoomsteadEditor.log.recent() : null})')
                errors = [e['params']['exceptionDetails'] for e in chrome.events
                          if e.get('sessionId') == session and e.get('method') == 'Runtime.exceptionThrown']
                raise TimeoutError('the page did not finish starting: %s %s' % (state, errors))
            time.sleep(0.05)
        settle = chrome.evaluate(session, 'T.settleMs') or 0
        time.sleep(settle / 1000.0)
        result = json.loads(chrome.evaluate(session, 'JSON.stringify(T.run())', timeout=120))
        if chrome.evaluate(session, 'T.later.length'):
            time.sleep((chrome.evaluate(session, 'T.thenMs') or 0) / 1000.0)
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
        chrome.events = [e for e in chrome.events if e.get('sessionId') != session]
        chrome.call('Target.closeTarget', {'targetId': target})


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
    chrome = Chrome(exe, profile)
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
        shutil.rmtree(profile, ignore_errors=True)
    print('%d tests, %d failures; screenshots in %s' % (total, failures, artifacts))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
