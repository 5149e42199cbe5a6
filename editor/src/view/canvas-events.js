/* Input in the canvas: links and forms never navigate or submit (also in
 * preview), a click selects, a double click edits text, a mouse press may
 * start a drag (the editor's own: the engine's drag of images and links
 * never starts in the canvas). */
(function (LE) {
  'use strict';
  var S = LE.state;
  var Sel = LE.selection;

  function attach(d) {
    d.addEventListener('click', function (ev) {
      ev.preventDefault();
      if (S.preview || !S.started || S.busy) {
        return;
      }
      var node = LE.canvas.nodeAt(ev.target);
      if (LE.textEdit.isEditing()) {
        var el = LE.textEdit.element();
        if (el && el.contains(ev.target)) {
          return;
        }
        LE.textEdit.end();
      }
      Sel.set(node);
    }, true);
    d.addEventListener('dblclick', function (ev) {
      ev.preventDefault();
      if (S.preview || !S.started) {
        return;
      }
      var node = LE.canvas.nodeAt(ev.target);
      if (node && LE.grid.isTextElement(node)) {
        Sel.set(node);
        LE.view.startTextEdit(node);
      }
    }, true);
    d.addEventListener('submit', function (ev) { ev.preventDefault(); }, true);
    // Pictures and style sheets (a theme just applied) move things as they
    // load; the outline follows.
    d.addEventListener('load', function () { LE.overlay.update(); }, true);
    d.addEventListener('mousedown', function (ev) {
      if (S.preview || !S.started || LE.textEdit.isEditing()) {
        return;
      }
      var img = ev.target && ev.target.tagName && ev.target.tagName.toUpperCase() === 'IMG';
      // The engine's own image drag would keep the release from the editor.
      if (LE.drag.begin(ev, LE.canvas.nodeAt(ev.target)) || img) {
        ev.preventDefault();
        d.defaultView.focus();
      }
    }, true);
    d.addEventListener('dragstart', function (ev) {
      if (!S.preview) {
        ev.preventDefault();
      }
    }, true);
    LE.drag.attach(d);
    LE.keys.attach(d);
  }

  LE.canvasEvents = { attach: attach };
})(window.LoomsteadEditor);
