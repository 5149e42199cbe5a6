"""Headless Chromium driven over --remote-debugging-pipe, with the Python
standard library only.

The pipe carries one JSON message per NUL-terminated chunk on file
descriptors 3 (to Chromium) and 4 (from Chromium). Answers and events arrive
interleaved: call() keeps the events it reads past so that wait_event() can
find them later."""
import json
import os
import select
import shutil
import subprocess
import time


def find_chromium():
    for c in ('/usr/lib/chromium/chromium', 'chromium-headless-shell', 'chromium', 'chromium-browser'):
        p = c if os.path.isabs(c) else shutil.which(c)
        if p and os.path.exists(p):
            return p
    return None


class Chrome:
    def __init__(self, exe, profile, extra_args=()):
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
             '--user-data-dir=' + profile] + list(extra_args) + ['about:blank'],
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

    def call(self, method, params=None, session=None, timeout=60):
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

    def wait_event(self, name, session, timeout=60):
        deadline = time.time() + timeout
        while True:
            for i, e in enumerate(self.events):
                if e.get('method') == name and e.get('sessionId') == session:
                    del self.events[i]
                    return e
            self.events.append(self._read_message(deadline))

    def evaluate(self, session, expression, timeout=60):
        r = self.call('Runtime.evaluate', {'expression': expression, 'returnByValue': True}, session, timeout)
        if 'exceptionDetails' in r:
            d = r['exceptionDetails']
            raise RuntimeError('script error: %s %s' % (d.get('text'), d.get('exception', {}).get('description', '')))
        return r.get('result', {}).get('value')

    def open_tab(self, width, height=900, domains=('Page', 'Runtime')):
        """A new blank tab of the given size; returns (target, session)."""
        target = self.call('Target.createTarget', {'url': 'about:blank'})['targetId']
        session = self.call('Target.attachToTarget', {'targetId': target, 'flatten': True})['sessionId']
        for domain in domains:
            self.call(domain + '.enable', session=session)
        self.call('Emulation.setDeviceMetricsOverride',
                  {'width': width, 'height': height, 'deviceScaleFactor': 1, 'mobile': False}, session)
        return target, session

    def close_tab(self, target, session):
        """Drops the tab's events and closes it."""
        self.events = [e for e in self.events if e.get('sessionId') != session]
        self.call('Target.closeTarget', {'targetId': target})

    def close(self):
        try:
            self.proc.kill()
            self.proc.wait(10)
        except Exception:
            pass
