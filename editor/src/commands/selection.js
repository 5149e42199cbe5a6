/* The selection (one node of the current page's tree), its parents as the
 * Select menu lists them, and where a node of a given kind may be placed. */
(function (LE) {
  'use strict';
  var S = LE.state;
  var G = LE.grid;

  var selected = null;
  var lastParents = [];   // [{label, node}] as last answered to 14241

  function fw() {
    return S.settings ? S.settings.framework : 'quernstone';
  }

  function kind(node) {
    return G.kindOf(node, fw());
  }

  function valid(node) {
    var rec = S.currentPage();
    return !!(node && rec && rec.doc && node.ownerDocument === rec.doc && rec.doc.body.contains(node) &&
      node !== rec.doc.body);
  }

  function describe(node) {
    var k = kind(node);
    if (k === 'container') {
      return 'Container';
    }
    if (k === 'row') {
      return 'Row';
    }
    if (k === 'column') {
      var v = G.readColumn(node, S.settings);
      return 'Column ' + G.valuesAt(v, S.editKey, S.settings).span + '/' + S.settings.maxColumns;
    }
    var s = node.nodeType === 1 ? node.tagName.toLowerCase() : '#' + node.nodeName;
    if (node.nodeType === 1 && node.id) {
      s += '#' + node.id;
    } else if (node.nodeType === 1 && node.classList.length) {
      var c = Array.prototype.find.call(node.classList, function (x) { return !G.isStructureClass(x); });
      if (c) {
        s += '.' + c;
      }
    }
    return s;
  }

  function parentsOf(node) {
    var out = [];
    var p = node ? node.parentNode : null;
    while (p && p.nodeType === 1 && p.tagName.toUpperCase() !== 'BODY' && p.tagName.toUpperCase() !== 'HTML') {
      out.push(p);
      p = p.parentNode;
    }
    return out;
  }

  // Labels made unique with a counter, since the program names a parent by
  // its text alone.
  function uniqueLabels(nodes) {
    var used = new Map();
    return nodes.map(function (n) {
      var base = describe(n);
      var k = (used.get(base) || 0) + 1;
      used.set(base, k);
      return { label: k === 1 ? base : base + ' (' + k + ')', node: n };
    });
  }

  var Sel = {
    get: function () {
      return valid(selected) ? selected : null;
    },
    set: function (node) {
      var next = valid(node) ? node : null;
      if (next !== selected) {
        selected = next;
        lastParents = [];
        S.notify('selection', next);
      }
    },
    clear: function () {
      Sel.set(null);
    },
    kind: kind,
    describe: describe,
    hasParents: function () {
      return parentsOf(Sel.get()).length > 0;
    },
    parentLabels: function () {
      lastParents = uniqueLabels(parentsOf(Sel.get()));
      return lastParents.map(function (p) { return p.label; });
    },
    selectParentByLabel: function (label) {
      var hit = lastParents.find(function (p) { return p.label === label; });
      if (!hit || !valid(hit.node)) {
        return false;
      }
      Sel.set(hit.node);
      return true;
    },
    selectParent: function () {
      var p = parentsOf(Sel.get());
      if (p.length) {
        Sel.set(p[0]);
        return true;
      }
      return false;
    },
    // Where a node of kind k goes when placed at target: {parent, before} or
    // null. side: 'after' (default), 'before' or 'inside'.
    placeFor: function (k, target, side) {
      var rec = S.currentPage();
      if (!rec || !rec.doc) {
        return null;
      }
      var body = rec.doc.body;
      var t = target && valid(target) ? target : body;
      var tk = t === body ? 'body' : kind(t);
      var after = function (n) { return { parent: n.parentNode, before: side === 'before' ? n : n.nextSibling }; };
      var inside = function (n) { return { parent: n, before: null }; };
      if (k === 'column') {
        if (tk === 'column') {
          return side === 'inside' ? null : after(t);
        }
        return tk === 'row' ? inside(t) : null;
      }
      if (k === 'row') {
        if (tk === 'row') {
          return side === 'inside' ? null : after(t);
        }
        if (tk === 'column' || tk === 'container' || tk === 'body') {
          return inside(t);
        }
        return null;
      }
      if (k === 'container') {
        if (tk === 'container' && t.parentNode === body) {
          return side === 'inside' ? null : after(t);
        }
        return tk === 'body' ? inside(t) : null;
      }
      // elements and opaque parts
      if (tk === 'row') {
        return null;
      }
      if (tk === 'column' || tk === 'container' || tk === 'body') {
        return side === 'before' || side === 'after' ? (tk === 'body' ? inside(t) : (tk === 'column' ? inside(t) : after(t))) : inside(t);
      }
      if (side === 'inside' && t.nodeType === 1 && !G.isTextElement(t) && !G.isOpaque(t) &&
          /^(DIV|SECTION|ARTICLE|ASIDE|HEADER|FOOTER|NAV|MAIN|FORM|UL|OL|FIGURE)$/.test(t.tagName)) {
        return inside(t);
      }
      return after(t);
    },
    reset: function () {
      selected = null;
      lastParents = [];
    }
  };

  LE.selection = Sel;
})(window.LoomsteadEditor);
