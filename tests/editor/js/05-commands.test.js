/* Commands, undo and redo: one entry per gesture for every kind of change,
 * entries of another page shown first through the program, clipboard and
 * text editing, in-page keys and mouse dragging. */
(function () {
  'use strict';
  var F = window.FakeProgram;
  F.configure({
    model: Fx.model({ pages: [
      Fx.page('A', '<div class="qs-container">' + Fx.qsRow([6, 6]) + '</div><h2 id="t">Title</h2>'),
      Fx.page('B', '<div class="qs-container">' + Fx.qsRow([12]) + '</div>'),
      Fx.page('C', '<p>c</p>')
    ] })
  });
  var LE = function () { return window.LoomsteadEditor; };
  function doc() {
    return LE().state.currentPage().doc;
  }
  function html() {
    return doc().body.innerHTML;
  }
  function q(sel) {
    return doc().querySelector(sel);
  }

  T.table('every command kind undoes and redoes as one entry', [
    { name: 'insert', op: function () { LE().commands.insert(q('.qs-col'), null, [doc().createElement('hr')]); } },
    { name: 'remove', op: function () { LE().commands.remove([q('#t')]); } },
    { name: 'move', op: function () { LE().commands.move(q('#t'), q('.qs-col'), null); } },
    { name: 'attribute', op: function () { LE().commands.setAttribute(q('#t'), 'title', 'x'); } },
    { name: 'classes', op: function () { LE().commands.setAttribute(q('#t'), 'class', 'big loud'); } },
    { name: 'column value', op: function () { LE().commands.setColumnValue(q('.qs-col'), 'base', 'offset', 2); } },
    { name: 'text content', op: function () { LE().commands.replaceContent(q('#t'), LE().html.parseFragment('New <b>title</b>', doc())); } },
    { name: 'style', op: function () { LE().commands.setStyle('#t', 'color', 'red'); } },
    { name: 'grid settings', op: function () { LE().commands.addBreakpoint(500); } },
    { name: 'paste', op: function () { LE().selection.set(q('#t')); LE().clipboard.copy(); LE().clipboard.paste(); } },
    { name: 'duplicate', op: function () { LE().selection.set(q('.qs-col')); F.send(14207); } },
    { name: 'cut', op: function () { LE().selection.set(q('#t')); T.eq(F.send(14205), '{"response":"done"}'); } },
    { name: 'delete', op: function () { LE().selection.set(q('#t')); T.eq(F.send(14222), '{"response":"done"}'); } }
  ], function (row) {
    var before = html();
    var css = LE().state.elementsCss;
    var bps = JSON.stringify(LE().state.settings.breakpoints);
    var size = LE().history.size().undo;
    row.op();
    T.eq(LE().history.size().undo, size + 1, 'one entry');
    var after = html();
    T.ok(after !== before || LE().state.elementsCss !== css || JSON.stringify(LE().state.settings.breakpoints) !== bps, 'something changed');
    T.eq(JSON.parse(F.send(14219)).response, true, 'can undo');
    F.send(14217);
    T.eq(html(), before, 'undo restores the tree');
    T.eq(LE().state.elementsCss, css, 'undo restores the styles');
    T.eq(JSON.stringify(LE().state.settings.breakpoints), bps, 'undo restores the grid');
    T.eq(JSON.parse(F.send(14220)).response, true, 'can redo');
    F.send(14218);
    T.eq(html(), after, 'redo repeats it');
    F.send(14217);
  });

  T.test('an entry of another page makes that page current through the program first', function () {
    LE().commands.setAttribute(q('#t'), 'title', 'on A');
    F.send(14231, { pageName: 'B' });
    LE().commands.setColumnValue(q('.qs-col'), 'base', 'span', 6);
    F.send(14231, { pageName: 'C' });
    var opens = F.callsOf(32106).length;
    F.send(14217);
    T.eq(LE().state.currentName, 'B', 'B shown for its entry');
    T.eq(F.callsOf(32106).length, opens + 1, 'asked the program (32106)');
    T.deepEq(F.callsOf(32106)[opens].params, { position: [1] });
    T.eq(q('.qs-col').getAttribute('class'), 'qs-col qs-span-12');
    F.send(14217);
    T.eq(LE().state.currentName, 'A');
    T.eq(q('#t').getAttribute('title'), null);
  });

  T.test('entries of a removed page are dropped, a rename keeps them', function () {
    F.send(14231, { pageName: 'C' });
    LE().commands.setAttribute(q('p'), 'id', 'cc');
    F.send(14231, { pageName: 'B' });
    LE().commands.setAttribute(q('.qs-col'), 'id', 'bb');
    F.model.pages[1].name = 'B2';
    F.send(14233, { oldName: 'B', newName: 'B2' });
    F.send(14230, { pageName: 'C' });
    F.model.pages.splice(2, 1);
    F.send(14231, { pageName: 'A' });
    F.send(14217);
    T.eq(LE().state.currentName, 'B2', 'the renamed page is shown for its entry');
    T.eq(q('.qs-col').id, '');
    T.eq(LE().history.size().undo, 0, 'the removed page\'s entry is gone');
    F.send(14218);
    T.eq(q('.qs-col').id, 'bb');
  });

  T.test('copy on one page, paste on another', function () {
    F.send(14231, { pageName: 'A' });
    LE().selection.set(q('.qs-col'));
    T.eq(F.send(14204), '{"response":"done"}');
    F.send(14231, { pageName: 'B2' });
    LE().selection.set(q('.qs-col'));
    T.eq(JSON.parse(F.send(14211)).response, true);
    F.send(14206);
    T.eq(doc().querySelectorAll('.qs-col').length, 2, 'column pasted after the selected one');
  });

  T.test('text editing: one entry, the program\'s edit keys reach the text', function () {
    F.send(14231, { pageName: 'A' });
    LE().selection.set(q('#t'));
    T.eq(JSON.parse(F.send(14213)).response, true);
    F.send(14208);
    T.eq(LE().view.isEditingText(), true);
    T.eq(F.send(14204), '{"response":""}', 'copy left to the view');
    T.eq(F.send(14222), '{"response":""}', 'delete left to the view');
    T.eq(JSON.parse(F.send(14214)).response, true, 'select all while editing');
    T.eq(JSON.parse(F.send(14219)).response, false, 'no page undo while editing');
    var el = LE().canvas.canvasOf(q('#t'));
    el.innerHTML = 'Edited <b>bold</b><script>parent.hacked=1</script><img src=x onerror="parent.hacked=1">';
    var size = LE().history.size().undo;
    LE().keys.handle({ key: 'Enter', preventDefault: function () {}, target: el });
    T.eq(LE().view.isEditingText(), false);
    T.eq(LE().history.size().undo, size + 1);
    T.eq(q('#t').innerHTML, 'Edited <b>bold</b>', 'only text and inline formatting kept');
    T.eq(window.hacked, undefined);
  });

  T.test('in-page keys: arrows, Esc, Tab; the program\'s shortcuts are left alone', function () {
    var first = q('.qs-container');
    LE().selection.set(first);
    var ev = function (key, extra) {
      var e = { key: key, prevented: false, preventDefault: function () { e.prevented = true; }, target: document.body };
      Object.keys(extra || {}).forEach(function (k) { e[k] = extra[k]; });
      LE().keys.handle(e);
      return e;
    };
    ev('ArrowDown');
    T.eq(LE().selection.get(), q('#t'));
    ev('ArrowUp');
    T.eq(LE().selection.get(), first);
    LE().selection.set(q('.qs-col p'));
    ev('Escape');
    T.eq(LE().selection.get(), q('.qs-col'));
    var z = ev('z', { ctrlKey: true });
    T.eq(z.prevented, false);
    var del = ev('Delete');
    T.eq(del.prevented, false);
    T.eq(LE().selection.get(), q('.qs-col'), 'Delete is the program\'s');
  });

  T.test('14241 lists unique parent texts; 14242 selects one, a stale text does nothing', function () {
    LE().selection.set(q('.qs-col p'));
    var parents = JSON.parse(F.send(14241)).selectionParents;
    T.deepEq(parents, ['Column 6/12', 'Row', 'Container']);
    F.send(14242, { parent: 'Row' });
    T.eq(LE().selection.get(), q('.qs-row'));
    F.send(14242, { parent: 'Column 6/12' });
    T.eq(LE().selection.get(), q('.qs-row'), 'not in the new list');
  });

  T.test('parents with the same text get a counter', function () {
    var d = doc();
    var outer = d.createElement('div');
    outer.innerHTML = '<div><div><p id="deep">x</p></div></div>';
    LE().commands.insert(d.body, null, [outer]);
    LE().selection.set(q('#deep'));
    T.deepEq(JSON.parse(F.send(14241)).selectionParents, ['div', 'div (2)', 'div (3)']);
    F.send(14242, { parent: 'div (3)' });
    T.eq(LE().selection.get(), outer);
    F.send(14217);
  });

  T.test('dragging with the mouse moves an element: one entry', function () {
    var cols = doc().querySelectorAll('.qs-col');
    var h2 = q('#t');
    LE().selection.set(h2);
    var cd = LE().canvas.document();
    var from = LE().canvas.canvasOf(h2).getBoundingClientRect();
    var to = LE().canvas.canvasOf(cols[1]).getBoundingClientRect();
    var w = cd.defaultView;
    function fire(type, target, x, y) {
      var e = new w.MouseEvent(type, { bubbles: true, cancelable: true, clientX: x, clientY: y, screenX: x, screenY: y, button: 0, view: w });
      target.dispatchEvent(e);
    }
    var size = LE().history.size().undo;
    fire('mousedown', LE().canvas.canvasOf(h2), from.left + 5, from.top + 5);
    fire('mousemove', cd.body, to.left + 10, to.top + 5);
    fire('mousemove', cd.body, to.left + 12, to.top + 6);
    fire('mouseup', cd.body, to.left + 12, to.top + 6);
    T.eq(LE().history.size().undo, size + 1, 'one entry');
    T.eq(q('#t').parentNode, doc().querySelectorAll('.qs-col')[1], 'moved into the column');
    F.send(14217);
    T.eq(q('#t').parentNode, doc().body);
  });

  T.test('resizing a column by its right edge snaps to whole columns', function () {
    var col = q('.qs-col');
    LE().selection.set(col);
    var cd = LE().canvas.document();
    var w = cd.defaultView;
    var handle = cd.querySelector('[data-ls-handle="right"]');
    var r = LE().canvas.canvasOf(col).getBoundingClientRect();
    var row = LE().canvas.canvasOf(col.parentNode).getBoundingClientRect();
    function fire(type, target, x) {
      target.dispatchEvent(new w.MouseEvent(type, { bubbles: true, cancelable: true, clientX: x, clientY: r.top + 5, button: 0, view: w }));
    }
    fire('mousedown', handle, r.right);
    fire('mousemove', cd.body, r.left + row.width * 3.4 / 12);
    fire('mouseup', cd.body, r.left + row.width * 3.4 / 12);
    T.eq(q('.qs-col').getAttribute('class'), 'qs-col qs-span-3');
  });
})();
