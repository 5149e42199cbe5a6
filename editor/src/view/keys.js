/* Keys the page owns. The program's shortcuts (Ctrl+Z, Ctrl+Shift+Z,
 * Ctrl+X/C/V/D, Ctrl+T, Ctrl+1/2/3, Delete) belong to the program: it asks
 * the page's state queries and sends the page codes; when it does not act,
 * the key reaches the page and the page leaves it alone. In-page keys:
 * arrows move the selection, Esc selects the parent, Enter edits text,
 * Tab goes to the next sibling. */
(function (LE) {
  'use strict';
  var S = LE.state;
  var Sel = LE.selection;

  // Older engines give only keyCode.
  var KEY_CODES = { 9: 'Tab', 13: 'Enter', 27: 'Escape', 37: 'ArrowLeft', 38: 'ArrowUp', 39: 'ArrowRight', 40: 'ArrowDown' };

  function sibling(node, forward) {
    var n = node;
    do {
      n = forward ? n.nextSibling : n.previousSibling;
    } while (n && n.nodeType !== 1);
    return n;
  }

  function onKey(ev) {
    if (ev.ctrlKey || ev.metaKey || ev.altKey || !S.started || S.busy) {
      return;
    }
    var key = ev.key || KEY_CODES[ev.keyCode] || '';
    if (LE.textEdit.isEditing()) {
      if ((key === 'Enter' && !ev.shiftKey) || key === 'Escape' || key === 'Esc') {
        ev.preventDefault();
        LE.textEdit.end();
      }
      return;
    }
    var t = ev.target;
    if (t && t.ownerDocument === document && /^(INPUT|TEXTAREA|SELECT|BUTTON)$/.test(t.tagName)) {
      return;
    }
    if (S.preview) {
      return;
    }
    var node = Sel.get();
    if (!node) {
      return;
    }
    var next = null;
    if (key === 'ArrowUp' || key === 'ArrowLeft' || key === 'Up' || key === 'Left') {
      next = sibling(node, false);
    } else if (key === 'ArrowDown' || key === 'ArrowRight' || key === 'Down' || key === 'Right' || key === 'Tab') {
      next = sibling(node, true);
    } else if (key === 'Escape' || key === 'Esc') {
      Sel.selectParent();
      ev.preventDefault();
      return;
    } else if (key === 'Enter') {
      if (LE.grid.isTextElement(node)) {
        ev.preventDefault();
        LE.view.startTextEdit(node);
      }
      return;
    } else {
      return;
    }
    ev.preventDefault();
    if (next) {
      Sel.set(next);
    }
  }

  LE.keys = {
    attach: function (d) {
      d.addEventListener('keydown', onKey, false);
    },
    handle: onKey
  };
})(window.LoomsteadEditor);
