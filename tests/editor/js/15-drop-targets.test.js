/* Building a page by dragging, as a new user does: empty columns and
 * containers take drops over their whole (usable) height, a drop goes to the
 * innermost column or container around the pointer, a drop below the
 * content goes into the last container (or a new one), the drop line shows
 * during the drag, and images move like every other element. */
(function () {
  'use strict';
  var F = window.FakeProgram;
  var body = '<div class="qs-container" id="box">' +
    '<div class="qs-row" id="r1"><div class="qs-col qs-span-6" id="c1"></div><div class="qs-col qs-span-6" id="c2"></div></div>' +
    '<div class="qs-row" id="r2"><div class="qs-col qs-span-12" id="c3"><p id="p1">one</p><p id="p2">two</p>' +
    '<img id="pic" alt="pic" width="60" height="40" src="data:image/png;base64,' +
    'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII="></div></div>' +
    '</div><div class="qs-container" id="empty"></div>';
  var blank = '<div class="qs-container">\n<div class="qs-row">\n<div class="qs-col qs-span-12" id="only-col"></div>\n</div>\n</div>';
  F.configure({ model: Fx.model({ pages: [Fx.page('Index', body), Fx.page('Bare', '<p id="only">no grid here</p>'),
    Fx.page('Blank', blank)] }) });
  var LE = function () { return window.LoomsteadEditor; };
  var doc = function () { return LE().state.currentPage().doc; };
  var cdoc = function () { return LE().canvas.document(); };
  function rect(id) {
    return LE().canvas.canvasOf(doc().getElementById(id)).getBoundingClientRect();
  }
  function bottomOfPage() {
    var last = 0;
    Array.prototype.forEach.call(cdoc().body.children, function (el) {
      if (el.id !== 'ls-overlay') {
        last = Math.max(last, el.getBoundingClientRect().bottom);
      }
    });
    return last;
  }
  function mouse(type, target, x, y, screen) {
    var w = cdoc().defaultView;
    return target.dispatchEvent(new w.MouseEvent(type, { bubbles: true, cancelable: true, button: 0, clientX: x, clientY: y,
      screenX: screen, screenY: screen, view: w }));
  }
  // Drags a palette item to a point of the canvas; answers what was shown
  // during the drag and the node inserted.
  function dragItem(name, at) {
    F.send(14240, { panelName: 'elements' });
    var item = document.querySelector('.ls-palette-item[data-item="' + name + '"]');
    item.dispatchEvent(new MouseEvent('mousedown', { bubbles: true, cancelable: true, button: 0, screenX: 5, screenY: 5 }));
    var p = at();
    mouse('mousemove', cdoc().body, p.x, p.y, 200);
    var line = cdoc().getElementById('ls-drop');
    var during = { shown: line.style.display === 'block', rect: line.getBoundingClientRect() };
    mouse('mouseup', cdoc().body, p.x, p.y, 200);
    return { during: during, node: LE().selection.get() };
  }
  function where(node) {
    var parent = node.parentNode;
    return { parent: parent.id || parent.getAttribute('class') || parent.tagName.toLowerCase(),
      index: Array.prototype.indexOf.call(parent.children, node) };
  }

  T.test('empty columns and containers show a drop zone of a usable height, in the canvas only', function () {
    ['c1', 'c2', 'empty'].forEach(function (id) {
      T.ok(rect(id).height >= 40, id + ' is ' + rect(id).height + 'px tall');
    });
    T.ok(rect('c3').height < rect('p1').height * 2 + 120, 'a filled column keeps its own height');
  });

  var center = function (id) {
    return function () {
      var r = rect(id);
      return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
    };
  };
  var below = function () {
    return { x: rect('box').left + 40, y: bottomOfPage() + 120 };
  };
  T.table('a drop lands in the innermost column or container around the pointer', [
    { name: 'Heading into the empty first column', item: 'Heading', at: center('c1'), want: { parent: 'c1', index: 0 }, box: 'c1' },
    { name: 'Heading into the empty second column', item: 'Heading', at: center('c2'), want: { parent: 'c2', index: 0 }, box: 'c2' },
    { name: 'Heading into an empty container', item: 'Heading', at: center('empty'), want: { parent: 'empty', index: 0 }, box: 'empty' },
    { name: 'Row into the empty first column', item: 'Row', at: center('c1'), want: { parent: 'c1', index: 0 }, box: 'c1' },
    { name: 'Heading above the middle of a paragraph', item: 'Heading',
      at: function () { var r = rect('p1'); return { x: r.left + 10, y: r.top + 2 }; }, want: { parent: 'c3', index: 0 } },
    { name: 'Heading below the middle of a paragraph', item: 'Heading',
      at: function () { var r = rect('p1'); return { x: r.left + 10, y: r.bottom - 2 }; }, want: { parent: 'c3', index: 1 } },
    { name: 'Heading in the space of a column beside its content', item: 'Heading',
      at: function () { var r = rect('c3'); var p = rect('p2'); return { x: r.right - 3, y: p.top + p.height / 2 + 1 }; },
      want: { parent: 'c3', index: 2 } },
    { name: 'Row below the content goes into the last container', item: 'Row', at: below, want: { parent: 'empty', index: 0 } },
    { name: 'Heading below the content goes into the last container', item: 'Heading', at: below, want: { parent: 'empty', index: 0 } }
  ], function (row) {
    var before = LE().history.size().undo;
    var r = dragItem(row.item, row.at);
    T.ok(r.during.shown, 'the drop line shows during the drag');
    if (row.box) {
      var b = rect(row.box);
      T.near(r.during.rect.top, b.top, 3, 'the drop frame lies on the empty holder');
      T.near(r.during.rect.width, b.width, 3, 'the drop frame is as wide as the holder');
    }
    T.ok(r.node !== null, 'inserted and selected');
    T.deepEq(where(r.node), row.want, 'placed');
    T.eq(LE().history.size().undo, before + 1, 'one undo entry');
    var exported = JSON.parse(F.send(14225, F.writeJson(F.model), true)).pages[0].html;
    T.ok(exported.indexOf('<h2>') >= 0 || exported.indexOf('qs-row"><div') >= 0, 'the export has the edit');
    T.ok(exported.indexOf('ls-') < 0, 'nothing of the drop zones in the export');
    T.eq(cdoc().defaultView.getComputedStyle(cdoc().getElementById('ls-drop')).display, 'none', 'the drop line is gone');
    var w = cdoc().documentElement;
    T.ok(w.scrollWidth <= w.clientWidth, 'no horizontal scroll bar in the canvas');
    F.send(14217);
    T.eq(LE().history.size().undo, before, 'undone');
  });

  T.test('a moved row dropped below the content goes into the last container, never beside it', function () {
    var r1 = doc().getElementById('r1');
    LE().selection.set(r1);
    var from = rect('r1');
    mouse('mousedown', LE().canvas.canvasOf(r1), from.left + 5, from.top + 5, 0);
    var p = below();
    mouse('mousemove', cdoc().body, p.x, p.y, 100);
    T.eq(cdoc().getElementById('ls-drop').style.display, 'block', 'the drop line shows');
    mouse('mouseup', cdoc().body, p.x, p.y, 100);
    T.eq(r1.parentNode.id, 'empty');
    F.send(14217);
    T.eq(r1.parentNode.id, 'box');
  });

  T.test('an image moves like every other element; the engine\'s own image drag never starts', function () {
    var pic = doc().getElementById('pic');
    LE().selection.clear();
    var r = rect('pic');
    T.eq(mouse('mousedown', LE().canvas.canvasOf(pic), r.left + 5, r.top + 5, 0), false, 'a press on an image is the editor\'s');
    mouse('mouseup', LE().canvas.canvasOf(pic), r.left + 5, r.top + 5, 0);
    LE().selection.set(pic);
    T.eq(mouse('mousedown', LE().canvas.canvasOf(pic), r.left + 5, r.top + 5, 0), false, 'the press starts the editor\'s drag');
    var w = cdoc().defaultView;
    var ds = new w.Event('dragstart', { bubbles: true, cancelable: true });
    T.eq(LE().canvas.canvasOf(pic).dispatchEvent(ds), false, 'the engine\'s drag is refused');
    var to = center('c2')();
    mouse('mousemove', cdoc().body, to.x, to.y, 100);
    T.eq(cdoc().getElementById('ls-drop').style.display, 'block', 'the drop line shows');
    mouse('mouseup', cdoc().body, to.x, to.y, 100);
    T.eq(pic.parentNode.id, 'c2', 'dropped on release');
    T.eq(cdoc().defaultView.getComputedStyle(cdoc().getElementById('ls-drop')).display, 'none', 'the drop line is gone');
    T.eq(LE().selection.get(), pic, 'still selected');
    F.send(14217);
    T.eq(pic.parentNode.id, 'c3');
  });

  T.test('on a page without a container, a heading dropped below the content comes in a new container', function () {
    F.send(14231, { pageName: 'Bare' });
    var r = dragItem('Heading', function () {
      var o = rect('only');
      return { x: o.left + 10, y: o.bottom + 150 };
    });
    T.ok(r.during.shown, 'the drop line shows during the drag');
    var box = r.node.parentNode;
    T.eq(box.getAttribute('class'), 'qs-container', 'a new container');
    T.eq(box.parentNode, doc().body);
    T.eq(doc().getElementById('only').nextElementSibling, box, 'after the content');
    F.send(14217);
    T.eq(doc().body.querySelectorAll('*').length, 1, 'one undo takes both away');
    F.send(14231, { pageName: 'Index' });
  });
  // A double click on a palette item adds it where a drop at the selection
  // would, and with nothing selected where a drop into the page's last
  // column would: on a blank page an image went beside the container.
  T.table('a double-clicked item lands where a drop at the selection would', [
    { name: 'Image on a blank page, nothing selected, three times', page: 'Blank', item: 'Image', times: 3,
      want: { parent: 'only-col', index: 2 } },
    { name: 'Heading, nothing selected: the page\'s last column', item: 'Heading', want: { parent: 'c3', index: 3 } },
    { name: 'Image with the container selected: its last column', select: 'box', item: 'Image', want: { parent: 'c3', index: 3 } },
    { name: 'Image with a row selected: its last column', select: 'r1', item: 'Image', want: { parent: 'c2', index: 0 } },
    { name: 'Image with a column selected: into it', select: 'c1', item: 'Image', want: { parent: 'c1', index: 0 } },
    { name: 'Image with a paragraph selected: after it', select: 'p1', item: 'Image', want: { parent: 'c3', index: 1 } },
    { name: 'Heading with a container without columns selected: into it', select: 'empty', item: 'Heading',
      want: { parent: 'empty', index: 0 } },
    { name: 'Row, nothing selected: into the last container', item: 'Row', want: { parent: 'empty', index: 0 } },
    { name: 'Row with a paragraph selected: into its column', select: 'p1', item: 'Row', want: { parent: 'c3', index: 3 } },
    { name: 'Column, nothing selected: the page\'s last row', item: 'Column', want: { parent: 'r2', index: 1 } },
    { name: 'Column with a paragraph selected: after its column', select: 'p1', item: 'Column', want: { parent: 'r2', index: 1 } },
    { name: 'Heading on a page without a container: in a new one', page: 'Bare', item: 'Heading', newBox: true }
  ], function (row) {
    F.send(14231, { pageName: row.page || 'Index' });
    var before = LE().history.size().undo;
    if (row.select) {
      LE().selection.set(doc().getElementById(row.select));
    } else {
      LE().selection.clear();
    }
    F.send(14240, { panelName: 'elements' });
    var times = row.times || 1;
    for (var i = 0; i < times; i++) {
      document.querySelector('.ls-palette-item[data-item="' + row.item + '"]')
        .dispatchEvent(new MouseEvent('dblclick', { bubbles: true }));
    }
    var node = LE().selection.get();
    T.ok(node !== null, 'inserted and selected');
    if (row.newBox) {
      T.eq(node.parentNode.getAttribute('class'), 'qs-container', 'a new container');
      T.eq(node.parentNode.parentNode, doc().body);
      T.eq(doc().getElementById('only').nextElementSibling, node.parentNode, 'after the content');
    } else {
      T.deepEq(where(node), row.want, 'placed');
      Array.prototype.forEach.call(doc().body.children, function (n) {
        T.eq(n.getAttribute('class'), n.id === 'only' ? null : 'qs-container', 'nothing beside the containers');
      });
    }
    T.eq(LE().history.size().undo, before + times, 'one undo entry a click');
    for (var j = 0; j < times; j++) {
      F.send(14217);
    }
    T.eq(LE().history.size().undo, before, 'undone');
  });
  // On a long page a double-clicked item landed at the end, selected, while
  // the canvas stayed where it was: the new box is brought into the canvas,
  // down or up, whole.
  T.table('a double-clicked item is brought into the canvas on a long page', [
    { name: 'Heading, nothing selected, canvas at the top: down to the last column', item: 'Heading', tallBefore: 'box',
      want: { parent: 'c3', index: 3 } },
    { name: 'Row, nothing selected, canvas at the top: down to the last container', item: 'Row', tallBefore: 'box',
      want: { parent: 'empty', index: 0 } },
    { name: 'Column, nothing selected, canvas at the top: down to the last row', item: 'Column', tallBefore: 'box',
      want: { parent: 'r2', index: 1 } },
    { name: 'Image into the first column, canvas at the bottom: up to it', item: 'Image', select: 'c1', atEnd: true,
      want: { parent: 'c1', index: 0 } }
  ], function (row) {
    F.send(14231, { pageName: 'Index' });
    var block = doc().createElement('div');
    block.setAttribute('style', 'height: 4000px');
    LE().commands.insert(doc().body, row.tallBefore ? doc().getElementById(row.tallBefore) : null, [block]);
    var w = cdoc().defaultView;
    var root = cdoc().documentElement;
    w.scrollTo(0, row.atEnd ? root.scrollHeight : 0);
    if (row.select) {
      LE().selection.set(doc().getElementById(row.select));
    } else {
      LE().selection.clear();
    }
    var from = w.pageYOffset;
    F.send(14240, { panelName: 'elements' });
    document.querySelector('.ls-palette-item[data-item="' + row.item + '"]')
      .dispatchEvent(new MouseEvent('dblclick', { bubbles: true }));
    var node = LE().selection.get();
    T.ok(node !== null, 'inserted and selected');
    T.deepEq(where(node), row.want, 'placed');
    var r = LE().canvas.canvasOf(node).getBoundingClientRect();
    T.ok(w.pageYOffset !== from, 'the canvas scrolled from ' + from);
    T.ok(r.top >= 0 && r.bottom <= root.clientHeight, 'the box (' + r.top + ' to ' + r.bottom +
      ') lies in the canvas (0 to ' + root.clientHeight + ')');
    T.eq(document.getElementById('ls-vscroll').scrollTop, w.pageYOffset, 'the bar follows');
    F.send(14217);
    F.send(14217);
    w.scrollTo(0, 0);
  });

  // A Column on a page without a row did nothing and said nothing.
  T.test('a double-clicked Column on a page without a row tells the user why nothing was added', function () {
    F.send(14231, { pageName: 'Bare' });
    LE().selection.clear();
    var before = LE().history.size().undo;
    var html = doc().body.innerHTML;
    var notice = document.getElementById('ls-notice');
    notice.style.display = 'none';
    F.send(14240, { panelName: 'elements' });
    document.querySelector('.ls-palette-item[data-item="Column"]').dispatchEvent(new MouseEvent('dblclick', { bubbles: true }));
    T.eq(LE().history.size().undo, before, 'nothing added');
    T.eq(doc().body.innerHTML, html, 'the page as it was');
    T.eq(notice.style.display, 'block', 'a notice shows');
    T.ok(/row/i.test(notice.textContent), 'it says a column needs a row: ' + notice.textContent);
    notice.style.display = 'none';
  });
  T.test('after the double clicks, the first page again', function () {
    F.send(14231, { pageName: 'Index' });
    T.eq(LE().state.currentName, 'Index');
  });
})();
