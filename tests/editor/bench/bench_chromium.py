#!/usr/bin/env python3
"""Timings of the editor page in headless Chromium against the fake program
(reported, not asserted; not a test). The same cases as EditorPageBench:
page ready (index.html to 14105) for 1 and 50 pages of about 20 kB against an
empty page, the 14225 reply for 50 pages in both layouts, the 14201 reply,
the nine state queries of one shortcut, a span change with its undo on a
page of 500 elements, and one drag step over that page.

  python3 tests/editor/bench/bench_chromium.py --editor <build>/bin/library/editor --bundles <build>/editor-bundles
"""
import argparse
import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import run_chromium as rc  # noqa: E402

PRELUDE = r"""
(function () {
  var para = '<p>' + new Array(40).join('Lorem ipsum dolor sit amet ') + '</p>';
  function body(k) { var rows = '';
    for (var r = 0; r < (k ? 50 : 9); r++) { rows += '<div class="qs-row"><div class="qs-col qs-span-6">' + para + para + '<h3>t</h3><a href="#">l</a></div>'
      + '<div class="qs-col qs-span-6">' + para + '<ul><li>a</li></ul><img src="" alt=""></div></div>'; }
    return '<div class="qs-container">' + rows + '</div>'; }
  var pages = [];
  for (var i = 0; i < %d; i++) { pages.push(Fx.page('Page ' + i, body(%s && i === 0))); }
  FakeProgram.configure({ model: Fx.model({ pages: pages, breakpoints: ['600'] }) });
})();
"""

TIMED = r"""
(function (code, n) {
  var t0 = performance.now();
  for (var i = 0; i < n; i++) { eval(code); }
  return (performance.now() - t0) / n;
})(%s, %d)
"""


def start(chrome, args, pages, big, wait='FakeProgram.stopped > 0'):
    target = chrome.call('Target.createTarget', {'url': 'about:blank'})['targetId']
    s = chrome.call('Target.attachToTarget', {'targetId': target, 'flatten': True})['sessionId']
    chrome.call('Page.enable', session=s)
    chrome.call('Runtime.enable', session=s)
    prelude = '\n;\n'.join(rc.read(os.path.join(args.harness, f)) for f in ('fixtures.js', 'fake-program.js', 'testlib.js'))
    prelude += PRELUDE % (pages, 'true' if big else 'false')
    chrome.call('Page.addScriptToEvaluateOnNewDocument', {'source': 'if (window.top === window) {' + prelude + '}'}, s)
    t0 = time.time()
    chrome.events = []
    chrome.call('Page.navigate', {'url': 'file://' + os.path.join(os.path.abspath(args.editor), 'index.html')}, s)
    chrome.wait_event('Page.loadEventFired', s)
    for b in rc.BUNDLE_ORDER:
        chrome.evaluate(s, rc.read(os.path.join(args.bundles, 'editor-%s.js' % b)))
    chrome.evaluate(s, 'FakeProgram.isReady()')
    while not chrome.evaluate(s, wait):
        time.sleep(0.002)
    return target, s, (time.time() - t0) * 1000


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--editor', required=True)
    ap.add_argument('--bundles', required=True)
    ap.add_argument('--harness', default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    args = ap.parse_args()
    chrome = rc.Chrome(rc.find_chromium(), tempfile.mkdtemp(prefix='editor-bench-'))
    try:
        t = chrome.call('Target.createTarget', {'url': 'about:blank'})['targetId']
        s = chrome.call('Target.attachToTarget', {'targetId': t, 'flatten': True})['sessionId']
        chrome.call('Page.enable', session=s)
        t0 = time.time()
        chrome.events = []
        chrome.call('Page.navigate', {'url': 'data:text/html,<html><body></body></html>'}, s)
        chrome.wait_event('Page.loadEventFired', s)
        print('empty page load            %8.1f ms' % ((time.time() - t0) * 1000))
        chrome.call('Target.closeTarget', {'targetId': t})
        for n in (1, 50):
            t, s, ms = start(chrome, args, n, False)
            print('editor ready, %2d pages     %8.1f ms' % (n, ms))
            if n == 50:
                chrome.evaluate(s, 'FakeProgram.ready() || true')
                chrome.evaluate(s, "window.__req = JSON.parse(FakeProgram.writeJson(FakeProgram.model)); __req.export_path = '/x'; __req.isPreview = false;")
                print('14225 modular, 50 pages    %8.1f ms' % chrome.evaluate(s, TIMED % ('"FakeProgram.send(14225, __req)"', 5)))
                chrome.evaluate(s, '__req.flat_structure = true')
                print('14225 flat, 50 pages       %8.1f ms' % chrome.evaluate(s, TIMED % ('"FakeProgram.send(14225, __req)"', 5)))
                chrome.evaluate(s, "LoomsteadEditor.commands.setColumnValue(LoomsteadEditor.state.currentPage().doc.querySelector('.qs-col'), 'base', 'span', 4); window.__m = FakeProgram.writeJson(FakeProgram.model);")
                print('14201, 50 pages            %8.1f ms' % chrome.evaluate(s, TIMED % ('"FakeProgram.send(14201, __m, true)"', 5)))
            chrome.call('Target.closeTarget', {'targetId': t})
        t, s, _ = start(chrome, args, 1, True, 'FakeProgram.ready()')
        chrome.evaluate(s, "LoomsteadEditor.selection.set(LoomsteadEditor.state.currentPage().doc.querySelector('p')); window.__col = LoomsteadEditor.state.currentPage().doc.querySelector('.qs-col');")
        print('nine state queries         %8.3f ms' % chrome.evaluate(s, TIMED % ('"[14219, 14220, 14209, 14209, 14211, 14212, 14213, 14210, 14214].map(function (c) { return FakeProgram.send(c); })"', 200)))
        print('span change + undo, 500 el %8.1f ms' % chrome.evaluate(s, TIMED % ('"LoomsteadEditor.commands.setColumnValue(__col, \'base\', \'span\', 4); LoomsteadEditor.history.undo(); LoomsteadEditor.canvas.document().body.offsetHeight"', 10)))
        chrome.evaluate(s, "(function () { var LE = LoomsteadEditor; var n = LE.state.currentPage().doc.querySelector('h3'); LE.selection.set(n);"
                        " var d = LE.canvas.document(), w = d.defaultView, r = LE.canvas.canvasOf(n).getBoundingClientRect();"
                        " LE.canvas.canvasOf(n).dispatchEvent(new w.MouseEvent('mousedown', { bubbles: true, button: 0, clientX: r.left + 2, clientY: r.top + 2, screenX: 0, screenY: 0 }));"
                        " window.__step = 0; window.__move = function () { window.__step = (window.__step + 37) % 800;"
                        "  d.body.dispatchEvent(new w.MouseEvent('mousemove', { bubbles: true, clientX: 300, clientY: 20 + window.__step, screenX: 100, screenY: 100 + window.__step })); }; })();")
        print('drag step, 500 elements    %8.3f ms' % chrome.evaluate(s, TIMED % ('"__move()"', 200)))
    finally:
        chrome.close()


if __name__ == '__main__':
    main()
