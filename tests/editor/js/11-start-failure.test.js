/* A start that fails (the program's model is no JSON) still hides the
 * spinner, shows a message and logs an error; every page method then gives
 * its safe reply. */
(function () {
  'use strict';
  var F = window.FakeProgram;
  F.configure({ model: Fx.model() });
  F.failNext[10100] = 'this is not a model';
  var LE = function () { return window.LoomsteadEditor; };

  T.test('14105, a visible message and a 19105 line', function () {
    T.eq(F.stopped, 1);
    T.eq(LE().state.started, false);
    var msg = document.getElementById('ls-start-failed');
    T.eq(msg.style.display, 'block');
    T.ok(/could not start/.test(msg.textContent), msg.textContent);
    T.ok(F.logs.some(function (l) { return l.level === 19105 && /could not start/.test(l.message); }));
  });

  T.table('safe replies before the page has started', [
    { code: 14201, params: '{"pages":[]}\n', raw: true, want: '{"pages":[]}\n' },
    { code: 14209, want: '{"response":false}' },
    { code: 14204, want: '{"response":""}' },
    { code: 14222, want: '{"response":""}' },
    { code: 14237, want: '{"changes":false}' },
    { code: 14241, want: '{"selectionParents":[]}' },
    { code: 14225, params: { pages: [] }, want: 'error' },
    { code: 14234, params: { pages: [] }, want: 'error' },
    { code: 14236, params: '', raw: true, want: 'error' },
    { code: 14229, params: { pageName: 'Index', pagePath: 'layout/index.html' }, want: '' },
    { code: 14217, want: '' }
  ], function (row) {
    var r = F.send(row.code, row.params, row.raw);
    if (row.want === 'error') {
      T.ok(typeof JSON.parse(r).error === 'string', r);
    } else {
      T.eq(r, row.want);
    }
  });
})();
