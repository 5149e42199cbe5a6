/* The built-in items of the elements palette. Each makes its nodes in the
 * page's own document; grid items follow the project's framework. */
(function (LE) {
  'use strict';
  var S = LE.state;

  function fw() {
    return S.settings.framework;
  }

  function columnHtml(span) {
    return fw() === 'bootstrap2' ? '<div class="span' + span + '"></div>' : '<div class="qs-col qs-span-' + span + '"></div>';
  }

  function rowHtml() {
    var C = S.settings.maxColumns;
    var half = Math.max(1, Math.floor(C / 2));
    var cls = fw() === 'bootstrap2' ? 'row-fluid' : 'qs-row';
    return '<div class="' + cls + '">' + columnHtml(half) + columnHtml(C - half > 0 ? C - half : half) + '</div>';
  }

  var ITEMS = [
    { name: 'Container', group: 'Grid', kind: 'container', html: function () {
      return '<div class="' + (fw() === 'bootstrap2' ? 'container-fluid' : 'qs-container') + '">' + rowHtml() + '</div>';
    } },
    { name: 'Row', group: 'Grid', kind: 'row', html: rowHtml },
    { name: 'Column', group: 'Grid', kind: 'column', html: function () { return columnHtml(Math.max(1, Math.floor(S.settings.maxColumns / 3))); } },
    { name: 'Heading', group: 'Text', kind: 'element', html: function () { return '<h2>Heading</h2>'; } },
    { name: 'Paragraph', group: 'Text', kind: 'element', html: function () { return '<p>Write your text here.</p>'; } },
    { name: 'Link', group: 'Text', kind: 'element', html: function () { return '<a href="#">Link</a>'; } },
    { name: 'List', group: 'Text', kind: 'element', html: function () { return '<ul><li>First item</li><li>Second item</li></ul>'; } },
    { name: 'Image', group: 'Media', kind: 'element', html: function () { return '<img src="" alt="" style="max-width: 100%;">'; } },
    { name: 'Button', group: 'Media', kind: 'element', html: function () {
      return '<button type="button" class="' + (fw() === 'bootstrap2' ? 'btn' : 'qs-button') + '">Button</button>';
    } },
    { name: 'Divider', group: 'Media', kind: 'element', html: function () { return '<hr>'; } },
    { name: 'Text field', group: 'Form', kind: 'element', html: function () { return '<input type="text" placeholder="Text">'; } },
    { name: 'Text area', group: 'Form', kind: 'element', html: function () { return '<textarea rows="3"></textarea>'; } },
    { name: 'Select', group: 'Form', kind: 'element', html: function () { return '<select><option>First</option><option>Second</option></select>'; } },
    { name: 'Check box', group: 'Form', kind: 'element', html: function () { return '<label><input type="checkbox"> Option</label>'; } },
    { name: 'Form', group: 'Form', kind: 'element', html: function () {
      return '<form><label>Name</label><input type="text"><button type="submit" class="' +
        (fw() === 'bootstrap2' ? 'btn' : 'qs-button') + '">Send</button></form>';
    } }
  ];

  function kindOfHtml(html) {
    var d = LE.html.parse('<body>' + html + '</body>');
    var first = d.body.firstElementChild;
    if (!first) {
      return 'element';
    }
    if (LE.grid.isRow(first, fw())) {
      return 'row';
    }
    if (LE.grid.isContainer(first, fw())) {
      return 'container';
    }
    if (first.classList.contains('qs-col') || /(^|\s)(qs-)?span-?\d+(\s|$)/.test(first.className)) {
      return 'column';
    }
    return 'element';
  }

  function make(item, doc) {
    var frag = LE.html.parseFragment(item.html(), doc);
    return Array.prototype.slice.call(frag.childNodes).filter(function (n) {
      return n.nodeType === 1 || (n.nodeType === 3 && n.nodeValue.trim());
    });
  }

  function snippetItems() {
    return S.snippets.map(function (s) {
      return { name: s.name, group: s.group, kind: kindOfHtml(s.html), html: function () { return s.html; }, snippet: true };
    });
  }

  // The last node of a kind inside root, in document order (for columns
  // and rows, the innermost of the last ones).
  function lastOfKind(root, k) {
    var all = root.querySelectorAll('*');
    for (var i = all.length - 1; i >= 0; i--) {
      if (LE.selection.kind(all[i]) === k) {
        return all[i];
      }
    }
    return null;
  }

  // Where a double-clicked item goes: where a drop at the selection would
  // put it. A row or container selected takes an element into its last
  // column (a column into its last row); up from the selection, the first
  // node the item may go into or after takes it; with nothing selected,
  // the page's last column (for a column, its last row), else where a drop
  // outside the grid would.
  function placeAtSelection(kind, rec) {
    var Sel = LE.selection;
    var body = rec.doc.body;
    var sel = Sel.get();
    var inner = kind === 'element' ? 'column' : (kind === 'column' ? 'row' : null);
    var selKind = sel ? Sel.kind(sel) : null;
    if (inner && sel && (selKind === 'container' || (selKind === 'row' && inner === 'column'))) {
      var holder = lastOfKind(sel, inner);
      if (holder) {
        return { parent: holder, before: null };
      }
    }
    for (var n = sel; n && n !== body; n = n.parentNode) {
      var k = Sel.kind(n);
      var place = Sel.placeFor(kind, n, (k === 'column' || k === 'container') && k !== kind ? 'inside' : 'after');
      if (place) {
        return place;
      }
    }
    var last = inner ? lastOfKind(body, inner) : null;
    if (last) {
      return { parent: last, before: null };
    }
    return kind === 'column' ? null : LE.drag.placeOutside(kind);
  }

  // Inserts an item where a drop at the selection would (see above), and
  // shows it: it may land far from the part of the page in sight. Where it
  // cannot go, the user is told why rather than nothing happening.
  function insertAtSelection(item) {
    var rec = S.currentPage();
    if (!rec) {
      return false;
    }
    var place = placeAtSelection(item.kind, rec);
    if (!place) {
      LE.log.info('no place for "' + item.name + '" at the selection');
      LE.view.notice(item.kind === 'column' ?
        'A column goes into a row, and this page has none: add a Row first, then the ' + item.name + '.' :
        'There is no place for "' + item.name + '" at the selection.');
      return false;
    }
    var nodes = make(item, rec.doc);
    if (!nodes.length) {
      LE.view.notice('"' + item.name + '" holds nothing to insert.');
      return false;
    }
    LE.drag.insertAt(place, nodes, 'Insert ' + item.name);
    LE.selection.set(nodes[0]);
    LE.canvasScroll.reveal(nodes[0]);
    return true;
  }

  LE.palette = { ITEMS: ITEMS, make: make, snippetItems: snippetItems, insertAtSelection: insertAtSelection, kindOfHtml: kindOfHtml };
})(window.LoomsteadEditor);
