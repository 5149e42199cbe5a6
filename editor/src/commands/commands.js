/* Commands: the only code that changes a page tree, the grid settings or the
 * element styles. Each command runs inside LE.history.run, so one user
 * gesture is one undo entry and a failure leaves nothing half applied. */
(function (LE) {
  'use strict';
  var S = LE.state;
  var H = LE.history;
  var G = LE.grid;
  var U = LE.util;

  function pageOf(node) {
    var doc = node.ownerDocument || node;
    var found = null;
    S.pages.forEach(function (rec) {
      if (rec.doc === doc) {
        found = rec;
      }
    });
    return found;
  }

  function pagesOf(node) {
    var rec = pageOf(node);
    return rec ? [rec] : [];
  }

  var ctx = {
    insert: function (parent, node, before) {
      H.apply({
        pages: pagesOf(parent),
        shown: [{ node: parent, children: true }],
        apply: function () { parent.insertBefore(node, before || null); },
        revert: function () {
          if (node.parentNode) {
            node.parentNode.removeChild(node);
          }
        }
      });
    },
    remove: function (node) {
      var parent = node.parentNode;
      var next = node.nextSibling;
      if (!parent) {
        return;
      }
      H.apply({
        pages: pagesOf(parent),
        shown: [{ node: parent, children: true }],
        apply: function () { parent.removeChild(node); },
        revert: function () { parent.insertBefore(node, next && next.parentNode === parent ? next : null); }
      });
    },
    move: function (node, newParent, before) {
      var parent = node.parentNode;
      var next = node.nextSibling;
      if (before === node) {
        return;
      }
      H.apply({
        pages: pagesOf(newParent),
        shown: [{ node: parent, children: true }, { node: newParent, children: true }],
        apply: function () { newParent.insertBefore(node, before || null); },
        revert: function () { parent.insertBefore(node, next && next.parentNode === parent ? next : null); }
      });
    },
    setAttr: function (el, name, value) {
      var old = el.hasAttribute(name) ? el.getAttribute(name) : null;
      if (old === value) {
        return;
      }
      var set = function (v) {
        if (v === null) {
          el.removeAttribute(name);
        } else {
          el.setAttribute(name, v);
        }
      };
      H.apply({
        pages: pagesOf(el),
        shown: [{ node: el, children: false }],
        apply: function () { set(value); },
        revert: function () { set(old); }
      });
    },
    replaceChildren: function (el, frag) {
      var oldKids = Array.prototype.slice.call(el.childNodes);
      var newKids = Array.prototype.slice.call(frag.childNodes);
      H.apply({
        pages: pagesOf(el),
        shown: [{ node: el, children: true }],
        apply: function () {
          oldKids.forEach(function (k) { if (k.parentNode === el) { el.removeChild(k); } });
          newKids.forEach(function (k) { el.appendChild(k); });
        },
        revert: function () {
          newKids.forEach(function (k) { if (k.parentNode === el) { el.removeChild(k); } });
          oldKids.forEach(function (k) { el.appendChild(k); });
        }
      });
    },
    setSettings: function (next) {
      var before = U.clone(S.settings);
      var after = U.clone(next);
      H.apply({
        kind: 'grid',
        apply: function () { S.settings = U.clone(after); },
        revert: function () { S.settings = U.clone(before); }
      });
    },
    setElementsCss: function (text) {
      var before = S.elementsCss;
      if (before === text) {
        return;
      }
      H.apply({
        kind: 'styles',
        apply: function () { S.elementsCss = text; },
        revert: function () { S.elementsCss = before; }
      });
    },
    setEditorData: function (key, value) {
      var had = Object.prototype.hasOwnProperty.call(S.editorData, key);
      var before = U.clone(S.editorData[key]);
      if (had && U.sameJson(before, value)) {
        return;
      }
      H.apply({
        kind: 'styles',
        apply: function () { S.editorData[key] = U.clone(value); },
        revert: function () {
          if (had) {
            S.editorData[key] = U.clone(before);
          } else {
            delete S.editorData[key];
          }
        }
      });
    }
  };
  H.ctx = ctx;

  // Keeps "classAutoCompletes" and "usedFonts" current after a change of
  // classes or styles (inside the same entry).
  function refreshIndexes() {
    var docs = [];
    S.pages.forEach(function (rec) {
      if (rec.doc) {
        docs.push(rec.doc);
      }
    });
    var classes = LE.styles.classNames(S.elementsCss, docs);
    var prev = S.editorData.classAutoCompletes;
    var merged = U.uniq((Array.isArray(prev) ? prev.filter(function (x) { return typeof x === 'string'; }) : []).concat(classes)).sort();
    ctx.setEditorData('classAutoCompletes', merged);
    ctx.setEditorData('usedFonts', LE.styles.usedFonts(S.elementsCss));
  }

  function run(label, fn, pageName) {
    return H.run(label, fn, pageName);
  }

  // --- structure ---------------------------------------------------------

  function insert(parent, before, nodes, label) {
    return run(label || 'Insert', function (c) {
      nodes.forEach(function (n) { c.insert(parent, n, before); });
      return nodes;
    });
  }

  function remove(nodes, label) {
    return run(label || 'Delete', function (c) {
      nodes.forEach(function (n) { c.remove(n); });
    });
  }

  function move(node, parent, before, label) {
    if (node === parent || node.contains(parent)) {
      return false;
    }
    run(label || 'Move', function (c) { c.move(node, parent, before); });
    return true;
  }

  function setAttribute(el, name, value, label) {
    return run(label || 'Set ' + name, function (c) {
      c.setAttr(el, name, value);
      if (name === 'class') {
        refreshIndexes();
      }
    });
  }

  function replaceContent(el, frag, label) {
    return run(label || 'Edit text', function (c) { c.replaceChildren(el, frag); });
  }

  // --- grid --------------------------------------------------------------

  function setColumnValue(col, key, prop, value) {
    var v = G.readColumn(col, S.settings);
    var n = G.clampValues(G.setValue(v, key, prop, value), S.settings.maxColumns);
    return run('Change column', function (c) {
      c.setAttr(col, 'class', G.columnClassText(col, n, S.settings));
    });
  }

  function setColumnValues(col, key, values, label) {
    var v = G.readColumn(col, S.settings);
    Object.keys(values).forEach(function (p) { v = G.setValue(v, key, p, values[p]); });
    G.clampValues(v, S.settings.maxColumns);
    return run(label || 'Change column', function (c) {
      c.setAttr(col, 'class', G.columnClassText(col, v, S.settings));
    });
  }

  // Hides or shows any element at an editing key with the grid's hide
  // classes (qs-hide, qs-W-hide, qs-W-show); other classes stay.
  function setHidden(el, key, hidden) {
    var v = G.setValue(G.readColumn(el, S.settings), key, 'hidden', !!hidden);
    var keep = Array.prototype.filter.call(el.classList, function (c) {
      return c !== 'qs-hide' && !/^qs-\d+-(hide|show)$/.test(c);
    });
    if (v.base.hidden) {
      keep.push('qs-hide');
    }
    Object.keys(v.bp).map(Number).sort(function (a, b) { return a - b; }).forEach(function (w) {
      if (v.bp[w].hidden === true) {
        keep.push('qs-' + w + '-hide');
      } else if (v.bp[w].hidden === false) {
        keep.push('qs-' + w + '-show');
      }
    });
    return run(hidden ? 'Hide' : 'Show', function (c) {
      c.setAttr(el, 'class', keep.length ? keep.join(' ') : null);
    });
  }

  function allColumns(fn) {
    S.pages.forEach(function (rec) {
      var doc = rec.tree();
      Array.prototype.forEach.call(doc.querySelectorAll('[class]'), function (el) {
        if (G.isColumn(el, S.settings.framework)) {
          fn(el, rec);
        }
      });
    });
  }

  // Grid settings change; columns of every page are rewritten where their
  // classes depend on it (a removed or moved breakpoint, fewer columns).
  function setGrid(next, label, rewrite) {
    return run(label || 'Change grid', function (c) {
      var old = S.settings;
      c.setSettings(next);
      allColumns(function (col) {
        var v = G.readColumn(col, old);
        var n = rewrite ? rewrite(v) : v;
        G.clampValues(n, next.maxColumns);
        var text = G.columnClassText(col, n, S.settings);
        if (text !== (col.getAttribute('class') || '')) {
          c.setAttr(col, 'class', text);
        }
      });
    }, null);
  }

  function addBreakpoint(w) {
    if (S.settings.breakpoints.indexOf(w) >= 0) {
      return false;
    }
    var next = U.clone(S.settings);
    next.breakpoints = next.breakpoints.concat([w]).sort(function (a, b) { return a - b; });
    setGrid(next, 'Add breakpoint');
    return true;
  }

  function removeBreakpoint(w) {
    var next = U.clone(S.settings);
    next.breakpoints = next.breakpoints.filter(function (b) { return b !== w; });
    setGrid(next, 'Remove breakpoint', function (v) { return G.dropBreakpoint(v, w); });
  }

  function moveBreakpoint(from, to) {
    if (S.settings.breakpoints.indexOf(to) >= 0) {
      return false;
    }
    var next = U.clone(S.settings);
    next.breakpoints = next.breakpoints.map(function (b) { return b === from ? to : b; }).sort(function (a, b) { return a - b; });
    setGrid(next, 'Move breakpoint', function (v) { return G.moveBreakpoint(v, from, to); });
    return true;
  }

  // --- styles ------------------------------------------------------------

  function setStyle(selector, prop, value) {
    var text = LE.styles.setDeclaration(S.elementsCss, selector, prop, value);
    if (text === S.elementsCss) {
      return false;
    }
    run('Change style', function (c) {
      c.setElementsCss(text);
      refreshIndexes();
    });
    return true;
  }

  // Applies element styles that came from the program (14203): not a user
  // change, so no entry and no revision.
  function takeElementsCss(text) {
    S.elementsCss = text;
    S.loadedElementsCss = text;
    S.notify('styles');
  }

  LE.commands = {
    pageOf: pageOf, insert: insert, remove: remove, move: move, setAttribute: setAttribute,
    replaceContent: replaceContent, setColumnValue: setColumnValue, setColumnValues: setColumnValues, setHidden: setHidden,
    setGrid: setGrid, addBreakpoint: addBreakpoint, removeBreakpoint: removeBreakpoint,
    moveBreakpoint: moveBreakpoint, setStyle: setStyle, takeElementsCss: takeElementsCss,
    refreshIndexes: refreshIndexes, run: run
  };
})(window.LoomsteadEditor);
