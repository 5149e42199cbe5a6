/* A small table-friendly test runner for the editor's tests; the same files
 * run in Chromium and in QtWebKit. */
(function () {
  'use strict';
  if (window.top !== window) {
    return;
  }
  function show(v) {
    try {
      return typeof v === 'string' ? JSON.stringify(v) : JSON.stringify(v);
    } catch (e) {
      return String(v);
    }
  }
  function Failure(message) {
    this.message = message;
  }
  var T = {
    tests: [],
    engine: navigator.userAgent.indexOf('QtWebKit') >= 0 ? 'qtwebkit' : 'chromium',
    screenshotWidths: [],
    // The runner waits (bounded) until settled() holds, then settleMs more,
    // before it runs the tests. settled() is the sign that the page's own
    // asynchronous work is done; settleMs is only for checks that nothing
    // happens late, which no sign can tell.
    settled: function () { return true; },
    settleMs: 0,
    // Shows the canvas at a width for a screenshot; test files may replace it.
    showWidth: function (w) {
      var LE = window.LoomsteadEditor;
      if (LE && LE.canvas && LE.canvas.setWidth) {
        LE.canvas.setWidth(w);
      }
    },
    test: function (name, fn) {
      T.tests.push({ name: name, fn: fn });
    },
    // Tests that run after the first ones, once the asynchronous work they
    // check has ended (file readers, loads): each names its sign, ready();
    // the runner waits (bounded) until every sign has come. A test without
    // one checks that nothing happens late: for it the runner waits thenMs.
    later: [],
    thenMs: 300,
    then: function (name, fn, ready) {
      T.later.push({ name: name, fn: fn, ready: ready });
    },
    laterReady: function () {
      return T.later.every(function (t) { return !t.ready || t.ready(); });
    },
    laterQuietMs: function () {
      return T.later.some(function (t) { return !t.ready; }) ? T.thenMs : 0;
    },
    // One test per row; the row's name is part of the test's name.
    table: function (name, rows, fn) {
      rows.forEach(function (row, i) {
        T.test(name + ' [' + (row.name || i) + ']', function () { fn(row); });
      });
    },
    ok: function (cond, msg) {
      if (!cond) {
        throw new Failure(msg || 'expected true');
      }
    },
    eq: function (actual, expected, msg) {
      if (actual !== expected) {
        throw new Failure((msg ? msg + ': ' : '') + 'got ' + show(actual) + ', expected ' + show(expected));
      }
    },
    deepEq: function (actual, expected, msg) {
      if (JSON.stringify(actual) !== JSON.stringify(expected)) {
        throw new Failure((msg ? msg + ': ' : '') + 'got ' + show(actual) + ', expected ' + show(expected));
      }
    },
    near: function (actual, expected, tol, msg) {
      if (!(Math.abs(actual - expected) <= tol)) {
        throw new Failure((msg ? msg + ': ' : '') + 'got ' + actual + ', expected ' + expected + ' +- ' + tol);
      }
    },
    run: function (second) {
      var failed = [];
      var passed = 0;
      (second ? T.later : T.tests).forEach(function (t) {
        try {
          t.fn();
          passed += 1;
        } catch (e) {
          failed.push({ name: t.name, message: e && e.message ? e.message : String(e), stack: e && e.stack ? String(e.stack).slice(0, 600) : '' });
        }
      });
      return { engine: T.engine, count: (second ? T.later : T.tests).length, passed: passed, failed: failed };
    }
  };
  window.T = T;
})();
