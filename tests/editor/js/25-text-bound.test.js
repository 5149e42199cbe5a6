/* The bound on a project's text is kept where text is added: a paste or a
 * duplicate that would pass it is refused with the bound in its message,
 * nothing changes, and the page hands its project over to be saved as
 * before. One byte within the bound is taken: the page counts the text as
 * the program saves it, in bytes of UTF-8. */
(function () {
  'use strict';
  var F = window.FakeProgram;
  F.configure({
    model: Fx.model({ pages: [
      Fx.page('A', '<div class="qs-container">' + Fx.qsRow([6, 6]) + '</div><h2 id="t">T\u00fctel \u20ac \ud83d\ude00 "q"</h2>'),
      Fx.page('B', '<p id="b">b</p>')
    ] })
  });
  var LE = function () { return window.LoomsteadEditor; };
  function doc() {
    return LE().state.currentPage().doc;
  }
  function given() {
    return F.writeJson(F.model);
  }
  // The program's side of a hand-over: 14201 with its model, the answer
  // stored as the model (10101). Answers the text handed over.
  function handOver() {
    var r = F.send(14201, given(), true);
    F.dispatch(JSON.stringify({ controller: 10000, method: 10101, params: JSON.parse(r) }));
    return r;
  }
  // Bytes of UTF-8, by the browser's own encoder.
  function utf8(text) {
    return unescape(encodeURIComponent(text)).length;
  }

  T.test('the bound is told in the words the program uses', function () {
    T.eq(LE().project.beyondText(),
      'It would hold more than 128 MB of text besides its pictures, the most a project file may hold.');
  });

  T.table('an addition that would pass the bound is refused, one at the bound is taken', [
    { name: 'paste', what: 'The copy could not be pasted', run: function () {
      LE().selection.set(doc().querySelector('#t'));
      T.eq(F.send(14204), '{"response":"done"}');
      return function () {
        LE().selection.set(doc().querySelector('#t'));
        return F.send(14206);
      };
    } },
    { name: 'duplicate', what: 'The element could not be duplicated', run: function () {
      return function () {
        LE().selection.set(doc().querySelector('#t'));
        return F.send(14207);
      };
    } }
  ], function (row) {
    var P = LE().project;
    var kept = P.MAX_TEXT_BYTES;
    try {
      F.send(14231, { pageName: 'A' });
      var add = row.run();
      handOver();
      var before = doc().body.innerHTML;
      var entries = LE().history.size().undo;
      // What the project holds with the addition, as handed over.
      add();
      var grown = utf8(handOver());
      F.send(14217);
      handOver();
      T.eq(doc().body.innerHTML, before, 'undone');

      P.MAX_TEXT_BYTES = grown - 1;
      F.alerts = [];
      add();
      T.eq(doc().querySelectorAll('h2').length, 1, 'nothing added');
      T.eq(F.alerts.length, 1, 'told');
      T.eq(F.alerts[0].message, row.what + ' because the project would be too large. It would hold more than ' +
        String(grown - 1).replace(/\B(?=(\d{3})+(?!\d))/g, ',') +
        ' bytes of text besides its pictures, the most a project file may hold.');
      T.eq(doc().body.innerHTML, before, 'nothing changed');
      T.eq(LE().history.size().undo, entries, 'no entry');
      T.eq(JSON.parse(handOver()).pages[0].html.split('id="t"').length - 1, 1, 'the project hands over as it was');

      P.MAX_TEXT_BYTES = grown;
      F.alerts = [];
      add();
      T.eq(F.alerts.length, 0, 'not told');
      T.eq(doc().querySelectorAll('h2').length, 2, 'added');
      var handed = handOver();
      T.eq(utf8(handed), grown, 'the bound held');
      T.eq(JSON.parse(handed).pages[0].html.split('id="t"').length - 1, 2, 'the addition handed over');
      F.send(14217);
      handOver();
      T.eq(doc().body.innerHTML, before, 'undone');
    } finally {
      P.MAX_TEXT_BYTES = kept;
    }
  });
})();
