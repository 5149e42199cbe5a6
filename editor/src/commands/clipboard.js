/* The internal clipboard: copies of elements, columns or rows as html
 * texts, kept while the user switches pages. */
(function (LE) {
  'use strict';
  var S = LE.state;
  var Sel = LE.selection;
  var C = LE.commands;

  var clip = null; // {kind, html, framework}

  var Clip = {
    copy: function () {
      var n = Sel.get();
      if (!n) {
        return false;
      }
      clip = { kind: Sel.kind(n), html: n.nodeType === 1 ? n.outerHTML : '', framework: S.settings.framework };
      return true;
    },
    cut: function () {
      var n = Sel.get();
      if (!n || !Clip.copy()) {
        return false;
      }
      var next = n.nextElementSibling || n.previousElementSibling || n.parentNode;
      C.remove([n], 'Cut');
      Sel.set(next);
      return true;
    },
    has: function () {
      return clip !== null;
    },
    kind: function () {
      return clip ? clip.kind : null;
    },
    canPaste: function () {
      return !!clip && S.currentPage() !== null && Sel.placeFor(clip.kind, Sel.get(), 'after') !== null;
    },
    paste: function () {
      if (!Clip.canPaste()) {
        return false;
      }
      // Refused, it counts as handled: the view must not paste instead.
      var beyond = S.mayAdd(clip.html);
      if (beyond) {
        LE.bus.tell('The copy could not be pasted because the project would be too large. ' + beyond);
        return true;
      }
      var rec = S.currentPage();
      var place = Sel.placeFor(clip.kind, Sel.get(), 'after');
      var frag = LE.html.parseFragment(clip.html, rec.doc);
      var nodes = Array.prototype.slice.call(frag.childNodes);
      C.insert(place.parent, place.before, nodes, 'Paste');
      Sel.set(nodes[0]);
      return true;
    },
    duplicate: function () {
      var n = Sel.get();
      if (!n || n.nodeType !== 1) {
        return false;
      }
      var beyond = S.mayAdd(n.outerHTML);
      if (beyond) {
        LE.bus.tell('The element could not be duplicated because the project would be too large. ' + beyond);
        return false;
      }
      var copy = n.cloneNode(true);
      C.insert(n.parentNode, n.nextSibling, [copy], 'Duplicate');
      Sel.set(copy);
      return true;
    },
    clear: function () {
      clip = null;
    }
  };

  LE.clipboard = Clip;
})(window.LoomsteadEditor);
