/* Overlays in the canvas: the selection outline with its name label, the
 * two edge handles of a selected column, and the drop indicator. */
(function (LE) {
  'use strict';
  var S = LE.state;
  var Sel = LE.selection;

  var els = {};

  function build(d) {
    var root = d.createElement('div');
    root.id = 'ls-overlay';
    ['ls-sel', 'ls-sel-label', 'ls-drop'].forEach(function (id) {
      var e = d.createElement('div');
      e.id = id;
      root.appendChild(e);
      els[id] = e;
    });
    ['left', 'right'].forEach(function (side) {
      var e = d.createElement('div');
      e.className = 'ls-handle';
      e.setAttribute('data-ls-handle', side);
      root.appendChild(e);
      els['handle-' + side] = e;
    });
    els.root = root;
    return root;
  }

  // The page's own width, without the overlay: outlines, handles and labels
  // are kept inside it, so that a column at the page's edge (a span changed
  // to the full width) never gives the canvas a horizontal scroll bar.
  function pageWidth(d) {
    var root = d.documentElement;
    return root ? Math.max(root.clientWidth, root.scrollWidth) : 0;
  }

  // A box that would reach past the page's width moves back inside it (the
  // handles keep their width), and one wider than the page is cut to it.
  function place(e, r, sx, sy, limit) {
    var left = r.left + sx;
    var width = r.width;
    if (limit > 0) {
      width = Math.min(width, limit);
      left = Math.max(0, Math.min(left, limit - width));
    }
    e.style.left = left + 'px';
    e.style.top = (r.top + sy) + 'px';
    e.style.width = width + 'px';
    e.style.height = r.height + 'px';
    e.style.display = 'block';
  }

  function scroll(d) {
    var w = d.defaultView;
    return { x: w ? w.pageXOffset : 0, y: w ? w.pageYOffset : 0 };
  }

  function update() {
    if (!els.root || !els.root.ownerDocument) {
      return;
    }
    var d = els.root.ownerDocument;
    ['ls-sel', 'ls-sel-label', 'handle-left', 'handle-right'].forEach(function (k) { els[k].style.display = 'none'; });
    var node = Sel.get();
    var c = node ? LE.canvas.canvasOf(node) : null;
    if (!c || S.preview || !c.getBoundingClientRect) {
      return;
    }
    var limit = pageWidth(d);
    var r = c.getBoundingClientRect();
    var s = scroll(d);
    place(els['ls-sel'], r, s.x, s.y, limit);
    var label = els['ls-sel-label'];
    label.textContent = Sel.describe(node);
    label.style.left = (r.left + s.x) + 'px';
    // Above the outline, or inside it at the top of the page.
    label.style.top = (r.top + s.y >= 16 ? r.top + s.y - 16 : r.top + s.y) + 'px';
    label.style.display = 'block';
    if (r.left + s.x + label.offsetWidth > limit) {
      label.style.left = Math.max(0, limit - label.offsetWidth) + 'px';
    }
    if (Sel.kind(node) === 'column') {
      var hl = els['handle-left'];
      var hr = els['handle-right'];
      place(hl, { left: r.left - 4, top: r.top, width: 8, height: Math.max(r.height, 20) }, s.x, s.y, limit);
      place(hr, { left: r.right - 4, top: r.top, width: 8, height: Math.max(r.height, 20) }, s.x, s.y, limit);
    }
  }

  // side: 'before', 'after' (a line above or below), 'left', 'right' (a
  // line beside a column) or 'inside' (a frame round an empty holder).
  function showDrop(canvasEl, side) {
    var e = els['ls-drop'];
    if (!e) {
      return;
    }
    e.classList.remove('ls-drop-box');
    if (!canvasEl) {
      e.style.display = 'none';
      return;
    }
    var d = e.ownerDocument;
    e.style.display = 'none';
    var limit = pageWidth(d);
    var r = canvasEl.getBoundingClientRect();
    var s = scroll(d);
    if (side === 'inside') {
      e.classList.add('ls-drop-box');
      place(e, { left: r.left, top: r.top, width: r.width, height: Math.max(r.height, 6) }, s.x, s.y, limit);
    } else if (side === 'left' || side === 'right') {
      place(e, { left: (side === 'left' ? r.left : r.right) - 2, top: r.top, width: 4, height: Math.max(r.height, 20) }, s.x, s.y, limit);
    } else {
      var y = side === 'before' ? r.top - 2 : r.bottom - 1;
      place(e, { left: r.left, top: y, width: r.width, height: 3 }, s.x, s.y, limit);
    }
  }

  LE.overlay = { build: build, update: update, showDrop: showDrop };
})(window.LoomsteadEditor);
