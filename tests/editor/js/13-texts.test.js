/* Texts with quotes, backslashes, non-ASCII and U+2028 travel both ways
 * unchanged (in QtWebKit through the program's own script escaping), and
 * the grid edges resize columns; columns move between rows. */
(function () {
  'use strict';
  var F = window.FakeProgram;
  var NAME = 'Caf\u00e9 "quoted" \\ back \u2028 line \u4e2d\'s';
  F.configure({
    model: Fx.model({ layout_name: NAME, pages: [
      Fx.page('Index', '<div class="qs-container">' + Fx.qsRow([4, 8]) + Fx.qsRow([12]) + '</div>'),
      Fx.page(NAME, '<p title="' + NAME.replace(/"/g, '&quot;') + '">' + NAME.replace(/</g, '&lt;') + '</p>')
    ] })
  });
  var LE = function () { return window.LoomsteadEditor; };
  function q(sel) {
    return LE().state.currentPage().doc.querySelector(sel);
  }

  T.test('a page named with every awkward character loads, renames and merges', function () {
    T.ok(LE().state.pages.has(NAME), 'indexed under its exact name');
    F.send(14231, { pageName: NAME });
    T.eq(LE().state.currentName, NAME);
    T.eq(q('p').textContent, NAME);
    var other = NAME + ' \u2029 2';
    F.model.pages[1].name = other;
    F.send(14233, { oldName: NAME, newName: other });
    T.eq(LE().state.currentName, other);
    LE().commands.setAttribute(q('p'), 'id', 'x');
    var r = JSON.parse(F.send(14201, F.writeJson(F.model), true));
    T.eq(r.layout_name, NAME);
    T.eq(r.pages[1].name, other);
    T.ok(r.pages[1].html.indexOf('id="x"') > 0);
    T.ok(r.pages[1].html.indexOf('\u4e2d') > 0, 'raw non-ASCII kept');
    var parents = JSON.parse(F.send(14241));
    T.ok(Array.isArray(parents.selectionParents));
  });

  T.test('the left edge changes the offset and keeps the right edge', function () {
    F.send(14231, { pageName: 'Index' });
    var col = q('.qs-row').children[1];
    LE().selection.set(col);
    var cd = LE().canvas.document();
    var w = cd.defaultView;
    var r = LE().canvas.canvasOf(col).getBoundingClientRect();
    var row = LE().canvas.canvasOf(col.parentNode).getBoundingClientRect();
    var unit = row.width / 12;
    function fire(type, target, x) {
      target.dispatchEvent(new w.MouseEvent(type, { bubbles: true, cancelable: true, clientX: x, clientY: r.top + 3, button: 0, view: w }));
    }
    fire('mousedown', cd.querySelector('[data-ls-handle="left"]'), r.left);
    fire('mousemove', cd.body, r.left + unit * 2.2);
    fire('mouseup', cd.body, r.left + unit * 2.2);
    T.eq(col.getAttribute('class'), 'qs-col qs-span-6 qs-offset-2');
  });

  T.test('a column moves to another row by dragging; Tab goes to the next sibling', function () {
    var rows = LE().state.currentPage().doc.querySelectorAll('.qs-row');
    var col = rows[0].children[0];
    LE().selection.set(col);
    var cd = LE().canvas.document();
    var w = cd.defaultView;
    var from = LE().canvas.canvasOf(col).getBoundingClientRect();
    var to = LE().canvas.canvasOf(rows[1].children[0]).getBoundingClientRect();
    function fire(type, target, x, y) {
      target.dispatchEvent(new w.MouseEvent(type, { bubbles: true, cancelable: true, clientX: x, clientY: y, screenX: x, screenY: y, button: 0, view: w }));
    }
    fire('mousedown', LE().canvas.canvasOf(col), from.left + 30, from.top + 3);
    fire('mousemove', cd.body, to.right - 5, to.top + 3);
    fire('mousemove', cd.body, to.right - 4, to.top + 3);
    fire('mouseup', cd.body, to.right - 4, to.top + 3);
    T.eq(col.parentNode, rows[1], 'moved into the second row');
    T.eq(rows[1].children[1], col, 'after the column under the pointer');
    LE().selection.set(rows[0]);
    LE().keys.handle({ key: 'Tab', preventDefault: function () {}, target: document.body });
    T.eq(LE().selection.get(), rows[1]);
  });
})();
