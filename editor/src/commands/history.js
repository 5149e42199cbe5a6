/* Undo and redo. Every user gesture is one entry, made of the operations the
 * gesture's commands applied. An entry knows the page it belongs to (null
 * for grid-wide changes), the pages whose trees it touched and the
 * revisions before and after it. */
(function (LE) {
  'use strict';
  var S = LE.state;
  var LIMIT = 300;

  var undoStack = [];
  var redoStack = [];
  var open = null;   // the entry a running gesture collects into

  function touch(entry, delta) {
    entry.pages.forEach(function (rec) {
      rec.editCount += delta;
      rec.changeCount += 1;
    });
  }

  function notify(entry) {
    var kinds = new Set();
    entry.ops.forEach(function (op) { kinds.add(op.kind || 'tree'); });
    kinds.forEach(function (k) { S.notify(k, entry); });
  }

  var H = {
    // Runs fn(ctx) as one entry. Nested calls join the outer entry. When fn
    // throws, the operations it applied are reverted, so the trees stay whole.
    run: function (label, fn, pageName) {
      var outer = open === null;
      if (outer) {
        open = { label: label, pageName: pageName === undefined ? S.currentName : pageName,
          ops: [], pages: new Set(), revBefore: S.revision, revAfter: 0 };
      }
      var entry = open;
      var mark = entry.ops.length;
      var result;
      try {
        result = fn(H.ctx);
      } catch (e) {
        for (var i = entry.ops.length - 1; i >= mark; i--) {
          entry.ops[i].revert();
        }
        entry.ops.length = mark;
        if (outer) {
          open = null;
        }
        throw e;
      }
      if (outer) {
        open = null;
        if (entry.ops.length) {
          S.revision = S.nextRevision();
          entry.revAfter = S.revision;
          touch(entry, 1);
          undoStack.push(entry);
          if (undoStack.length > LIMIT) {
            undoStack.shift();
          }
          redoStack = [];
          notify(entry);
        }
      }
      return result;
    },

    // Applies one operation inside the running entry.
    apply: function (op) {
      if (!open) {
        throw new Error('operation outside a command');
      }
      op.apply();
      open.ops.push(op);
      (op.pages || []).forEach(function (rec) { open.pages.add(rec); });
    },

    canUndo: function () {
      return undoStack.length > 0;
    },
    canRedo: function () {
      return redoStack.length > 0;
    },

    undo: function () {
      var e = undoStack[undoStack.length - 1];
      if (!e) {
        return false;
      }
      H.showPageOf(e);
      undoStack.pop();
      for (var i = e.ops.length - 1; i >= 0; i--) {
        e.ops[i].revert();
      }
      touch(e, -1);
      S.revision = e.revBefore;
      redoStack.push(e);
      notify(e);
      return true;
    },

    redo: function () {
      var e = redoStack[redoStack.length - 1];
      if (!e) {
        return false;
      }
      H.showPageOf(e);
      redoStack.pop();
      e.ops.forEach(function (op) { op.apply(); });
      touch(e, 1);
      S.revision = e.revAfter;
      undoStack.push(e);
      notify(e);
      return true;
    },

    // An entry of another page first makes that page current (through the
    // program, so the pages bar agrees).
    showPageOf: function (e) {
      if (e.pageName !== null && e.pageName !== S.currentName && S.pages.has(e.pageName) && H.openPage) {
        H.openPage(e.pageName);
      }
    },

    openPage: null,

    dropPage: function (name) {
      var keep = function (e) { return e.pageName !== name; };
      undoStack = undoStack.filter(keep);
      redoStack = redoStack.filter(keep);
    },

    renamePage: function (oldName, newName) {
      undoStack.concat(redoStack).forEach(function (e) {
        if (e.pageName === oldName) {
          e.pageName = newName;
        }
      });
    },

    clear: function () {
      undoStack = [];
      redoStack = [];
      open = null;
    },

    isRunning: function () {
      return open !== null;
    },

    size: function () {
      return { undo: undoStack.length, redo: redoStack.length };
    }
  };

  LE.history = H;
})(window.LoomsteadEditor);
