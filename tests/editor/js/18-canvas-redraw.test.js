/* The canvas copies only what changed: after an edit, an undo, a redo or a
 * page switch it shows what a whole new copy of the page would show, while
 * every element the change did not touch keeps its shown copy (a photo is
 * not decoded again). */
(function () {
  'use strict';
  var F = window.FakeProgram;
  var IMG = '<img id="pic" src="img/photo.png" alt="photo">';
  F.configure({
    model: Fx.model({ pages: [
      Fx.page('A', '<div class="qs-container">' + Fx.qsRow([6, 6]) + '</div><h2 id="t">Title</h2>' +
        '<div id="box"><p id="p1">one</p>' + IMG + '</div>'),
      Fx.page('B', '<div class="qs-container">' + Fx.qsRow([12]) + '</div><p id="b">b</p>')
    ] })
  });
  var LE = function () { return window.LoomsteadEditor; };
  function doc() {
    return LE().state.currentPage().doc;
  }
  function q(sel) {
    return doc().querySelector(sel);
  }
  function shownPic() {
    return LE().canvas.document().getElementById('pic');
  }
  // The canvas body without the editor's overlay.
  function shown() {
    var body = LE().canvas.document().body.cloneNode(true);
    var overlay = body.querySelector('#ls-overlay');
    if (overlay) {
      overlay.parentNode.removeChild(overlay);
    }
    return body.outerHTML;
  }
  // The canvas against a whole new copy of the page (which then stays).
  function check(what) {
    var now = shown();
    LE().canvas.render(true);
    T.eq(now, shown(), what + ': the canvas shows the tree');
  }

  T.table('an edit, its undo and its redo copy only what they touched', [
    { name: 'insert', op: function () { LE().commands.insert(q('.qs-col'), null, [doc().createElement('hr')]); } },
    { name: 'insert at the top', op: function () { LE().commands.insert(doc().body, q('#t'), [doc().createElement('hr')]); } },
    { name: 'remove', op: function () { LE().commands.remove([q('#t')]); } },
    { name: 'move', op: function () { LE().commands.move(q('#t'), q('.qs-col'), null); } },
    { name: 'move the photo', op: function () { LE().commands.move(q('#pic'), q('.qs-col'), null); } },
    { name: 'attribute', op: function () { LE().commands.setAttribute(q('#t'), 'title', 'x'); } },
    { name: 'column value', op: function () { LE().commands.setColumnValue(q('.qs-col'), 'base', 'span', 4); } },
    { name: 'text content', op: function () { LE().commands.replaceContent(q('#p1'), LE().html.parseFragment('New <b>text</b>', doc())); } },
    { name: 'empty a column', op: function () { LE().commands.remove(Array.prototype.slice.call(q('.qs-col').childNodes)); } },
    { name: 'grid settings', op: function () { LE().commands.addBreakpoint(500); } }
  ], function (row) {
    var pic = shownPic();
    T.ok(pic, 'the photo is shown');
    var before = shown();
    row.op();
    T.ok(shownPic() === pic, 'the photo keeps its copy');
    check('edit');
    pic = shownPic();
    F.send(14217);
    T.ok(shownPic() === pic, 'the photo keeps its copy on undo');
    T.eq(shown(), before, 'undo shows the page as before');
    check('undo');
    pic = shownPic();
    F.send(14218);
    T.ok(shownPic() === pic, 'the photo keeps its copy on redo');
    check('redo');
    F.send(14217);
  });

  T.test('a page shown before comes back with its copies, unless its tree changed', function () {
    var pic = shownPic();
    var before = shown();
    F.send(14231, { pageName: 'B' });
    T.ok(LE().canvas.document().getElementById('b'), 'B shown');
    F.send(14231, { pageName: 'A' });
    T.ok(shownPic() === pic, 'the photo keeps its copy');
    T.eq(shown(), before, 'A as it was');
    check('A again');
    // An entry that touches A while B is shown: A is copied anew.
    F.send(14231, { pageName: 'B' });
    LE().commands.addBreakpoint(600);
    LE().commands.setAttribute(LE().state.pages.get('A').doc.getElementById('t'), 'title', 'while away', 'Title');
    F.send(14231, { pageName: 'A' });
    check('A after a change elsewhere');
    T.eq(LE().canvas.document().getElementById('t').getAttribute('title'), 'while away');
  });

  // A moved node that had no parent made the redraw fail: the canvas went
  // on showing the page without it.
  T.test('a node without a parent moved into the page is shown where it went', function () {
    var loose = doc().createElement('hr');
    loose.id = 'loose';
    var logs = F.logs.length;
    LE().commands.move(loose, q('.qs-col'), null);
    T.ok(LE().canvas.document().querySelector('.qs-col > #loose') !== null, 'shown in the column');
    check('the move');
    T.deepEq(F.logs.slice(logs).filter(function (l) { return l.level === 19105; }), [], 'errors logged');
  });
})();
