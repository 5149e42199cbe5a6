/* A mobile-first project opened again: the canvas is drawn at the width of
 * the highlighted breakpoint from the start, and keeps following it when an
 * undo takes the highlighted breakpoint away. */
(function () {
  'use strict';
  var F = window.FakeProgram;
  var body = '<div class="qs-container"><div class="qs-row">' +
    '<div class="qs-col qs-span-12 qs-768-span-6"><p>a</p></div><div class="qs-col qs-span-12 qs-768-span-6"><p>b</p></div>' +
    '</div></div>';
  F.configure({ model: Fx.model({ mobileFirst: true, breakpoints: ['768'], pages: [Fx.page('Index', body)] }) });
  var LE = function () { return window.LoomsteadEditor; };
  var cdoc = function () { return LE().canvas.document(); };
  T.screenshotWidths = [767];
  T.showWidth = function () {};

  function shown() {
    var d = cdoc();
    var row = d.querySelector('.qs-row').getBoundingClientRect();
    var active = document.querySelector('.ls-bp.ls-active');
    return {
      key: active.getAttribute('data-key'),
      label: active.textContent,
      width: d.documentElement.clientWidth,
      parts: Array.prototype.map.call(d.querySelectorAll('.qs-row > .qs-col'), function (el) {
        return Math.round(el.getBoundingClientRect().width / row.width * 1000) / 1000;
      })
    };
  }

  T.test('after the start the canvas shows the highlighted base width', function () {
    var s = shown();
    T.eq(s.key, 'base');
    T.eq(s.label, 'Base (narrow)');
    T.eq(s.width, 767, 'the width below the smallest breakpoint');
    T.deepEq(s.parts, [1, 1], 'the columns of the base width');
    LE().selection.set(LE().state.currentPage().doc.querySelector('.qs-col'));
    T.eq(LE().selection.describe(LE().selection.get()), 'Column 12/12', 'the properties agree with the canvas');
    LE().selection.clear();
  });

  T.table('the canvas follows the highlighted breakpoint', [
    { name: '768 chosen', act: function () { document.querySelector('.ls-bp[data-key="768"]').click(); },
      want: { key: '768', width: 768, parts: [0.5, 0.5] } },
    { name: 'a breakpoint added and shown', act: function () {
      F.send(14240, { panelName: 'layout' });
      document.getElementById('ls-add-bp').value = '1000';
      document.getElementById('ls-add-bp-button').click();
    }, want: { key: '1000', width: 1000, parts: [0.5, 0.5] } },
    { name: 'its addition undone', act: function () { F.send(14217); },
      want: { key: 'base', width: 767, parts: [1, 1] } }
  ], function (row) {
    row.act();
    var s = shown();
    T.deepEq({ key: s.key, width: s.width, parts: s.parts }, row.want);
  });
})();
