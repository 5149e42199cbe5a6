#!/usr/bin/env python3
"""Opens exported sites in headless Chromium and checks them.

    check_export.py <manifest.json>

The manifest lists cases: {"name", "folder", "page", "pages", "widths",
"canvas": {"<width>": [[left, width], ...]}}. For every exported page at one
width: no script error, no console error, no resource that failed to load.
For "page" at every width: the columns of every grid row, as parts of their
row ([left, width], hidden columns [0, 0]), equal the editor canvas's at the
same width (within half a percent).

Chromium is driven over --remote-debugging-pipe with the Python standard
library only. Exit code 77: Chromium is missing.
"""
import json
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time

COLUMNS_JS = r"""
(function () {
  var rows = document.querySelectorAll('.qs-row, .row-fluid, .row');
  var out = [];
  Array.prototype.forEach.call(rows, function (row) {
    var box = row.getBoundingClientRect();
    Array.prototype.forEach.call(row.children, function (el) {
      var cls = ' ' + (el.getAttribute('class') || '') + ' ';
      if (!/ (qs-col|span\d+) /.test(cls)) { return; }
      var r = el.getBoundingClientRect();
      if ((r.width === 0 && r.height === 0) || box.width === 0) { out.push([0, 0]); return; }
      out.push([Math.round((r.left - box.left) / box.width * 1000) / 1000,
                Math.round(r.width / box.width * 1000) / 1000]);
    });
  });
  return JSON.stringify(out);
})()
"""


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
        self.w, self.r = w1, r2
        self.buf = b''
        self.next_id = 0
        self.events = []

    def _read(self, deadline):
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
            data = data[os.write(self.w, data):]
        deadline = time.time() + timeout
        while True:
            msg = self._read(deadline)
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
            self.events.append(self._read(deadline))

    def evaluate(self, session, expression):
        r = self.call('Runtime.evaluate', {'expression': expression, 'returnByValue': True}, session)
        if 'exceptionDetails' in r:
            raise RuntimeError('script error: %s' % r['exceptionDetails'].get('text'))
        return r.get('result', {}).get('value')

    def close(self):
        try:
            self.proc.kill()
            self.proc.wait(10)
        except Exception:
            pass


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


def open_page(chrome, url, width):
    target = chrome.call('Target.createTarget', {'url': 'about:blank'})['targetId']
    session = chrome.call('Target.attachToTarget', {'targetId': target, 'flatten': True})['sessionId']
    for domain in ('Page', 'Runtime', 'Log', 'Network'):
        chrome.call(domain + '.enable', session=session)
    chrome.call('Emulation.setDeviceMetricsOverride',
                {'width': width, 'height': 900, 'deviceScaleFactor': 1, 'mobile': False}, session)
    chrome.call('Page.navigate', {'url': url}, session)
    chrome.wait_event('Page.loadEventFired', session)
    time.sleep(0.1)
    return target, session


def close_page(chrome, target, session):
    chrome.events = [e for e in chrome.events if e.get('sessionId') != session]
    chrome.call('Target.closeTarget', {'targetId': target})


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
                close_page(chrome, target, session)
            for width in case['widths']:
                url = 'file://' + os.path.join(case['folder'], case['page'])
                target, session = open_page(chrome, url, width)
                got = json.loads(chrome.evaluate(session, COLUMNS_JS))
                want = case['canvas'][str(width)]
                close_page(chrome, target, session)
                ok = len(got) == len(want) and all(
                    abs(a[0] - b[0]) <= 0.005 and abs(a[1] - b[1]) <= 0.005 for a, b in zip(got, want))
                if not ok:
                    failures.append('%s at %dpx: the site shows %s, the canvas %s' % (name, width, got, want))
                print('%s at %dpx: %s' % (name, width, 'same columns' if ok else 'DIFFERENT'))
    finally:
        chrome.close()
        shutil.rmtree(profile, ignore_errors=True)
    for f in failures:
        print('FAIL ' + f)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
