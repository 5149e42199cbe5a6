/* Mouse dragging in the canvas. The program turns drops off on its view, so
 * the HTML drag events are not used: a drag is mousedown, mousemove and
 * mouseup, followed in the canvas and in the editor's own document.
 *   move:   an element, column, row or container to another place (the
 *           canvas scrolls when the pointer nears its top or bottom)
 *   insert: a palette item into the canvas
 *   resize: a column's right edge (span) or left edge (offset), snapping to
 *           whole columns, at the breakpoint shown
 * A drop goes to the innermost column or container around the pointer;
 * rows and elements dropped outside all of them go into the last container
 * (or a new one). A whole drag is one undo entry. */
(function (LE) {
  'use strict';
  var S = LE.state;
  var Sel = LE.selection;
  var C = LE.commands;
  var G = LE.grid;

  var drag = null;
  var THRESHOLD = 5;

  // Whether a place keeps a moved node out of itself.
  function allowed(place) {
    return !!place && (!drag || !drag.node || (drag.node !== place.parent && !drag.node.contains(place.parent)));
  }

  function shown(el) {
    var r = el ? el.getBoundingClientRect() : null;
    return r && (r.width > 0 || r.height > 0) ? r : null;
  }

  // A place inside a column or container at the pointer: before the first
  // child whose middle lies below it (beside, for columns in a row). The
  // drop line goes before that child, after the last one, or round the
  // empty holder.
  function insideAt(holder, x, y) {
    var kids = Array.prototype.filter.call(holder.children, function (n) {
      return n !== (drag && drag.node) && shown(LE.canvas.canvasOf(n));
    });
    for (var i = 0; i < kids.length; i++) {
      var r = shown(LE.canvas.canvasOf(kids[i]));
      var across = Sel.kind(kids[i]) === 'column';
      if (across ? (y < r.top || (y <= r.bottom && x < r.left + r.width / 2)) : y < r.top + r.height / 2) {
        return { place: { parent: holder, before: kids[i] }, el: LE.canvas.canvasOf(kids[i]), side: across ? 'left' : 'before' };
      }
    }
    var last = kids.length ? kids[kids.length - 1] : null;
    return {
      place: { parent: holder, before: null },
      el: last ? LE.canvas.canvasOf(last) : LE.canvas.canvasOf(holder),
      side: last ? (Sel.kind(last) === 'column' ? 'right' : 'after') : 'inside'
    };
  }

  // The column of a row nearest to x.
  function columnAt(row, x) {
    var best = null;
    var dist = Infinity;
    Array.prototype.forEach.call(row.children, function (n) {
      var r = Sel.kind(n) === 'column' ? shown(LE.canvas.canvasOf(n)) : null;
      if (r) {
        var dd = x < r.left ? r.left - x : (x > r.right ? x - r.right : 0);
        if (dd < dist) {
          dist = dd;
          best = n;
        }
      }
    });
    return best;
  }

  // The innermost column or container whose box holds the point (a point
  // over a padding or an empty box that the engine gives to the body).
  function holderAt(doc, x, y) {
    var found = null;
    Array.prototype.forEach.call(doc.body.querySelectorAll('*'), function (n) {
      var k = Sel.kind(n);
      if (k !== 'column' && k !== 'container') {
        return;
      }
      var r = shown(LE.canvas.canvasOf(n));
      if (r && x >= r.left && x <= r.right && y >= r.top && y <= r.bottom) {
        found = n; // document order: descendants come after their holders
      }
    });
    return found;
  }

  // Rows and elements dropped outside every column and container go into
  // the page's last container, or into a new one: never beside it, where
  // a row's negative margins would widen the page.
  function outside(doc, kind) {
    var body = doc.body;
    var place = Sel.placeFor(kind, body, 'inside');
    if (kind !== 'row' && kind !== 'element') {
      return place ? { place: place, el: null, side: 'inside' } : null;
    }
    var last = null;
    Array.prototype.forEach.call(body.children, function (n) {
      if (Sel.kind(n) === 'container') {
        last = n;
      }
    });
    if (last && allowed({ parent: last })) {
      return insideAt(last, -Infinity, Infinity);
    }
    var tail = body.lastElementChild;
    return { place: { parent: body, before: null, wrap: true }, el: tail ? LE.canvas.canvasOf(tail) : LE.canvas.document().body,
      side: tail ? 'after' : 'inside' };
  }

  function target(d, x, y, kind) {
    var rec = S.currentPage();
    if (!rec) {
      return null;
    }
    var node = LE.canvas.nodeAt(d.elementFromPoint(x, y));
    if (!node || node === rec.doc.body) {
      node = holderAt(rec.doc, x, y);
    }
    while (node && node !== rec.doc.body) {
      var c = LE.canvas.canvasOf(node);
      var k = Sel.kind(node);
      var hit = null;
      if ((k === 'column' || k === 'container') && (kind === 'element' || kind === 'row')) {
        hit = insideAt(node, x, y);
      } else if (k === 'row' && kind === 'element') {
        var col = columnAt(node, x);
        hit = col ? insideAt(col, x, y) : null;
      } else {
        var side = 'after';
        if (c) {
          var r = c.getBoundingClientRect();
          if (k === 'column' && kind !== 'column') {
            side = 'inside';
          } else if (k === 'column') {
            side = x < r.left + r.width / 2 ? 'before' : 'after';
          } else {
            side = y < r.top + r.height / 2 ? 'before' : 'after';
          }
        }
        var place = Sel.placeFor(kind, node, side);
        hit = place ? { place: place, el: c, side: k === 'column' && kind === 'column' ? (side === 'before' ? 'left' : 'right') : side } : null;
      }
      if (hit && allowed(hit.place)) {
        return hit;
      }
      node = node.parentNode && node.parentNode !== rec.doc.body ? node.parentNode : null;
    }
    return outside(rec.doc, kind);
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
      // The preview drawn on the column's copy goes.
      LE.view.render(d.node);
      return;
    }
    if (!d.active || !d.drop || !canvasPoint(ev)) {
      return;
    }
    var place = d.drop.place;
    var doc = S.currentPage().doc;
    var nodes = d.type === 'move' ? [d.node] : d.make(doc);
    if (!nodes.length) {
      return;
    }
    insertNodes(doc, place, nodes, d.type === 'move' ? d.node : null, d.type === 'move' ? 'Move' : 'Insert');
    Sel.set(nodes[0]);
  }

  // Puts nodes at place as one undo entry: moved (when moved is the node)
  // or inserted, in a new container first when the place asks for one.
  function insertNodes(doc, place, nodes, moved, label) {
    C.run(label, function () {
      var parent = place.parent;
      var before = moved && place.before === moved ? moved.nextSibling : place.before;
      if (place.wrap) {
        parent = doc.createElement('div');
        parent.setAttribute('class', S.settings.framework === 'bootstrap2' ? 'container-fluid' : 'qs-container');
        C.insert(place.parent, place.before, [parent]);
        before = null;
      }
      if (moved) {
        C.move(moved, parent, before);
      } else {
        C.insert(parent, before, nodes);
      }
    });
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
    },
    // Where a node of kind goes when dropped outside every column and
    // container: {parent, before, wrap} (wrap: in a new container there).
    placeOutside: function (kind) {
      var rec = S.currentPage();
      var hit = rec ? outside(rec.doc, kind) : null;
      return hit ? hit.place : null;
    },
    // Inserts nodes at a place from target() or placeOutside() as one undo
    // entry named label.
    insertAt: function (place, nodes, label) {
      insertNodes(S.currentPage().doc, place, nodes, null, label);
    }
  };

  LE.drag = Drag;
})(window.LoomsteadEditor);
