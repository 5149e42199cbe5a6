/* Mouse dragging in the canvas. The program turns drops off on its view, so
 * the HTML drag events are not used: a drag is mousedown, mousemove and
 * mouseup, followed in the canvas and in the editor's own document.
 *   move:   an element, column, row or container to another place (the
 *           canvas scrolls when the pointer nears its top or bottom)
 *   insert: a palette item into the canvas
 *   resize: a column's right edge (span) or left edge (offset), snapping to
 *           whole columns, at the breakpoint shown
 * A whole drag is one undo entry. */
(function (LE) {
  'use strict';
  var S = LE.state;
  var Sel = LE.selection;
  var C = LE.commands;
  var G = LE.grid;

  var drag = null;
  var THRESHOLD = 5;

  function target(d, x, y, kind) {
    var el = d.elementFromPoint(x, y);
    var node = LE.canvas.nodeAt(el);
    var rec = S.currentPage();
    if (!rec) {
      return null;
    }
    while (node) {
      var c = LE.canvas.canvasOf(node);
      var side = 'after';
      if (c) {
        var r = c.getBoundingClientRect();
        var k = Sel.kind(node);
        if (k === 'column' && kind !== 'column') {
          side = 'inside';
        } else if (k === 'column') {
          side = x < r.left + r.width / 2 ? 'before' : 'after';
        } else {
          side = y < r.top + r.height / 2 ? 'before' : 'after';
        }
      }
      var place = Sel.placeFor(kind, node, side);
      if (place && (!drag || !drag.node || (drag.node !== place.parent && !drag.node.contains(place.parent)))) {
        return { place: place, el: c, side: side };
      }
      node = node.parentNode && node.parentNode !== rec.doc.body ? node.parentNode : null;
    }
    var bodyPlace = Sel.placeFor(kind, rec.doc.body, 'inside');
    return bodyPlace ? { place: bodyPlace, el: null, side: 'inside' } : null;
  }

  // Near the canvas's top or bottom edge a drag scrolls the page.
  var EDGE = 30;
  var STEP = 20;
  function autoScroll(y) {
    var w = LE.canvas.frame().contentWindow;
    var h = w.innerHeight;
    if (y < EDGE) {
      w.scrollBy(0, -STEP);
    } else if (y > h - EDGE) {
      w.scrollBy(0, STEP);
    }
  }

  function canvasPoint(ev) {
    // Events of the editor's own document are outside the canvas.
    if (ev.view === LE.canvas.frame().contentWindow) {
      return { x: ev.clientX, y: ev.clientY };
    }
    return null;
  }

  function onMove(ev) {
    if (!drag) {
      return;
    }
    var p = canvasPoint(ev);
    if (drag.type === 'resize') {
      if (p) {
        resizeTo(p.x);
      }
      return;
    }
    if (!drag.active) {
      if (Math.abs(ev.screenX - drag.sx) + Math.abs(ev.screenY - drag.sy) < THRESHOLD) {
        return;
      }
      drag.active = true;
    }
    if (p) {
      autoScroll(p.y);
    }
    drag.drop = p ? target(LE.canvas.document(), p.x, p.y, drag.kind) : null;
    LE.overlay.showDrop(drag.drop ? drag.drop.el : null, drag.drop ? drag.drop.side : null);
    ev.preventDefault();
  }

  function finish(ev) {
    if (!drag) {
      return;
    }
    var d = drag;
    drag = null;
    LE.overlay.showDrop(null);
    if (d.type === 'resize') {
      if (d.values) {
        C.setColumnValues(d.node, S.editKey, d.values, 'Resize column');
        LE.view.afterGridEdit();
      }
      LE.view.render();
      return;
    }
    if (!d.active || !d.drop || !canvasPoint(ev)) {
      return;
    }
    var place = d.drop.place;
    if (d.type === 'move') {
      if (C.move(d.node, place.parent, place.before === d.node ? d.node.nextSibling : place.before, 'Move')) {
        Sel.set(d.node);
      }
    } else if (d.type === 'insert') {
      var nodes = d.make(S.currentPage().doc);
      if (nodes.length) {
        C.insert(place.parent, place.before, nodes, 'Insert');
        Sel.set(nodes[0]);
      }
    }
  }

  function resizeTo(x) {
    var col = drag.node;
    var colEl = LE.canvas.canvasOf(col);
    var rowEl = LE.canvas.canvasOf(col.parentNode);
    if (!colEl || !rowEl) {
      return;
    }
    var cols = S.settings.maxColumns;
    var row = rowEl.getBoundingClientRect();
    var unit = row.width / cols;
    var cur = G.valuesAt(G.readColumn(col, S.settings), S.editKey, S.settings);
    var v;
    if (drag.side === 'right') {
      var span = Math.round((x - drag.startLeft) / unit);
      v = { span: Math.max(1, Math.min(cols, span)) };
    } else {
      var prevEnd = drag.startLeft - cur.offset * unit;
      var offset = Math.max(0, Math.min(cols - 1, Math.round((x - prevEnd) / unit)));
      var span2 = Math.max(1, cur.span + (cur.offset - offset));
      v = { offset: offset, span: span2 };
    }
    drag.values = v;
    // Show the new size at once on the canvas element only; the tree changes
    // when the mouse is released.
    var preview = G.valuesAt(G.setValue(G.readColumn(col, S.settings), S.editKey, 'span', v.span), S.editKey, S.settings);
    colEl.style.width = (preview.span / cols * 100) + '%';
    if (v.offset !== undefined) {
      colEl.style.marginLeft = (v.offset / cols * 100) + '%';
    }
    LE.overlay.update();
  }

  var Drag = {
    active: function () {
      return drag !== null;
    },
    // mousedown on a canvas node or handle
    begin: function (ev, node) {
      if (ev.button !== 0 || S.preview || S.busy) {
        return false;
      }
      var handle = ev.target && ev.target.getAttribute && ev.target.getAttribute('data-ls-handle');
      var sel = Sel.get();
      if (handle && sel && Sel.kind(sel) === 'column') {
        var colEl = LE.canvas.canvasOf(sel);
        drag = { type: 'resize', node: sel, side: handle, startLeft: colEl.getBoundingClientRect().left, values: null };
        ev.preventDefault();
        return true;
      }
      if (node && node === sel && !LE.textEdit.isEditing()) {
        drag = { type: 'move', node: node, kind: Sel.kind(node) === 'opaque' ? 'element' : Sel.kind(node),
          sx: ev.screenX, sy: ev.screenY, active: false };
        return true;
      }
      return false;
    },
    // mousedown on a palette item; make(doc) answers the nodes to insert.
    beginInsert: function (ev, kind, make) {
      if (ev.button !== 0 || S.preview || S.busy || !S.currentPage()) {
        return;
      }
      drag = { type: 'insert', kind: kind, make: make, sx: ev.screenX, sy: ev.screenY, active: false };
      ev.preventDefault();
    },
    attach: function (d) {
      d.addEventListener('mousemove', onMove, true);
      d.addEventListener('mouseup', finish, true);
    },
    cancel: function () {
      drag = null;
      LE.overlay.showDrop(null);
    }
  };

  LE.drag = Drag;
})(window.LoomsteadEditor);
