/* The three panels: Layout (pages, the page's structure, grid settings and
 * breakpoints), Elements (built-in items and the library's snippets) and
 * Properties (the selection's grid values at the breakpoint shown, classes,
 * attributes and element styles). */
(function (LE) {
  'use strict';
  var S = LE.state;
  var Sel = LE.selection;
  var C = LE.commands;
  var G = LE.grid;
  var h = LE.dom.h;
  var U = LE.util;

  var bodies = {};
  var tabs = {};
  var typedBreakpoint = '';   // the Add breakpoint field's text

  // A field takes its value when the engine says it changed (Enter, or the
  // focus leaving it) or when the program is about to save or ask what the
  // page holds (commitTyped): typed text is never left behind unseen.
  function input(type, value, onchange, extra) {
    var attrs = Object.assign({ type: type, value: value === undefined || value === null ? '' : String(value) }, extra || {});
    var el = h('input', attrs);
    var typed = type !== 'checkbox' && type !== 'file';
    if (type === 'checkbox') {
      el.checked = !!value;
    }
    var taken = el.value;
    var take = function () {
      if (!S.started || S.busy) {
        return;
      }
      taken = el.value;
      onchange(type === 'checkbox' ? el.checked : el.value, el);
    };
    el.addEventListener('change', function () {
      // Already taken when the program asked.
      if (typed && el.value === taken) {
        return;
      }
      take();
    });
    if (typed) {
      el.lsTyped = function () {
        return el.value !== taken;
      };
      el.lsTake = take;
      el.addEventListener('input', function () {
        S.notify('typing');
      });
    }
    return el;
  }

  // The panel field the user is typing into, when it holds text not taken.
  function typedField() {
    var a = document.activeElement;
    return a && typeof a.lsTyped === 'function' && a.lsTyped() && bodies[S.panel] && bodies[S.panel].contains(a) ? a : null;
  }

  function section(title, children) {
    return h('div', { className: 'ls-section' }, [h('h3', { text: title })].concat(children));
  }

  // --- layout panel ------------------------------------------------------

  function pageList() {
    var list = h('ul', { className: 'ls-pages' });
    var pages = S.model ? LE.project.pageList(S.model) : [];
    pages.forEach(function (p) {
      if (!S.pages.has(p.name)) {
        return;
      }
      var item = h('li', { className: p.name === S.currentName ? 'ls-current' : '', 'data-page': p.name,
        style: p.position.length > 1 ? 'padding-left: 14px' : null, text: p.name,
        onclick: function () {
          if (p.name !== S.currentName) {
            LE.pages.open(p.name);
          }
        } });
      list.appendChild(item);
    });
    // With one page there is nowhere to go: the buttons are grey, as the
    // program's own arrows are then.
    var single = pages.length <= 1;
    return section('Pages', [list, h('div', { className: 'ls-row-buttons' }, [
      h('button', { type: 'button', text: 'Previous', id: 'ls-previous-page', disabled: single,
        onclick: function () { LE.bus.previousPage(); } }),
      h('button', { type: 'button', text: 'Next', id: 'ls-next-page', disabled: single,
        onclick: function () { LE.bus.nextPage(); } })
    ])]);
  }

  function structure() {
    var rec = S.currentPage();
    var root = h('ul', { className: 'ls-tree' });
    var current = Sel.get();
    function walk(node, ul, depth) {
      Array.prototype.forEach.call(node.childNodes, function (n) {
        if (n.nodeType !== 1 || depth > 12) {
          return;
        }
        var k = Sel.kind(n);
        var li = h('li', { className: 'ls-kind-' + k + (n === current ? ' ls-current' : ''), text: Sel.describe(n),
          onclick: function (ev) {
            ev.stopPropagation();
            Sel.set(n);
          } });
        ul.appendChild(li);
        if (k !== 'opaque' && n.children.length && !G.isTextElement(n)) {
          var sub = h('ul');
          li.appendChild(sub);
          walk(n, sub, depth + 1);
        }
      });
    }
    if (rec) {
      walk(rec.tree().body, root, 0);
    }
    return section('Structure', [root]);
  }

  function gridSettings() {
    var s = S.settings;
    var rows = [
      LE.dom.field('Columns', input('number', s.maxColumns, function (v) {
        var n = Number(v);
        if (!Number.isInteger(n) || n < 1 || n > 24) {
          LE.view.notice('Columns must be a whole number from 1 to 24.');
          LE.view.renderPanels();
          return;
        }
        var next = U.clone(s);
        next.maxColumns = n;
        C.setGrid(next, 'Change columns');
        LE.view.afterGridEdit();
      }, { min: 1, max: 24, id: 'ls-columns' })),
      LE.dom.field('Gutter (px)', input('number', s.gutter, function (v) {
        var n = Number(v);
        if (!isFinite(n) || n < 0 || n > 200) {
          LE.view.notice('The gutter must be from 0 to 200 pixels.');
          LE.view.renderPanels();
          return;
        }
        var next = U.clone(s);
        next.gutter = n;
        C.setGrid(next, 'Change gutter');
        LE.bus.alert('GRID_GUTTER_CHANGE', 'The gutter changed; every column of every page follows the new width.');
        LE.view.afterGridEdit();
      }, { min: 0, max: 200, id: 'ls-gutter' }))
    ];
    var bpList = h('ul', { className: 'ls-breakpoints' });
    var mode = (s.mobileFirst ? 'Mobile first' : 'Desktop down') + ', ' + (s.useEM ? 'em' : 'px');
    if (s.framework === 'bootstrap2') {
      // The framework fixes its breakpoints: they are shown, never offered
      // for a change.
      s.breakpoints.forEach(function (w) {
        var shownBp = h('input', { type: 'text', value: String(w) + ' px', readonly: true, 'data-bp': w });
        shownBp.addEventListener('click', function () { LE.view.fixedBreakpoints(); });
        bpList.appendChild(h('li', {}, [shownBp]));
      });
      return section('Grid', rows.concat([h('p', { className: 'ls-note', text: mode + '; breakpoints fixed by Bootstrap 2' }), bpList]));
    }
    s.breakpoints.forEach(function (w) {
      bpList.appendChild(h('li', {}, [
        input('number', w, function (v) {
          var n = G.parseBreakpoint(String(v));
          if (isNaN(n) || !C.moveBreakpoint(w, n)) {
            LE.view.notice('A breakpoint must be a new positive whole number of pixels.');
            LE.view.renderPanels();
            return;
          }
          if (S.editKey === String(w)) {
            LE.view.setEditKey(String(n));
          }
        }, { min: 1, 'data-bp': w }),
        h('button', { type: 'button', text: 'Remove', 'data-remove-bp': w, onclick: function () {
          LE.view.removeBreakpoint(w);
        } })
      ]));
    });
    // The width waits for its button; it stays in the field when the panel
    // is drawn again meanwhile (a save, a page event).
    var add = input('number', typedBreakpoint, function () {}, { min: 1, placeholder: 'width in px', id: 'ls-add-bp' });
    // A width waiting for its button is nothing to save.
    delete add.lsTyped;
    delete add.lsTake;
    add.addEventListener('input', function () {
      typedBreakpoint = add.value;
    });
    var addRow = h('div', { className: 'ls-row-buttons' }, [add, h('button', { type: 'button', text: 'Add breakpoint', id: 'ls-add-bp-button', onclick: function () {
      var n = G.parseBreakpoint(add.value);
      if (isNaN(n) || !C.addBreakpoint(n)) {
        LE.view.notice('A breakpoint must be a new positive whole number of pixels.');
        return;
      }
      typedBreakpoint = '';
      LE.view.setEditKey(String(n));
    } })]);
    return section('Grid', rows.concat([h('p', { className: 'ls-note', text: mode }), bpList, addRow]));
  }

  // The project's wireframe and the way to the program's wireframe chooser;
  // the program applies the chosen one (14223) and the canvas shows it.
  function wireframeSection() {
    var file = S.wireframe.file;
    return section('Wireframe', [h('div', { className: 'ls-row-buttons' }, [
      h('span', { className: 'ls-wireframe-name', id: 'ls-wireframe-name', title: file,
        text: file ? file.replace(/\.wvw$/, '') : 'None' }),
      h('button', { type: 'button', id: 'ls-wireframe-button', text: 'Wireframe...', onclick: function () {
        if (S.started && !S.busy) {
          LE.bus.showWireframeChooser();
        }
      } })
    ])]);
  }

  function renderLayout() {
    var b = bodies.layout;
    LE.dom.clear(b);
    b.appendChild(pageList());
    b.appendChild(wireframeSection());
    b.appendChild(structure());
    b.appendChild(gridSettings());
  }

  // --- elements panel ----------------------------------------------------

  function renderElements() {
    var b = bodies.elements;
    LE.dom.clear(b);
    var groups = new Map();
    LE.palette.ITEMS.concat(LE.palette.snippetItems()).forEach(function (item) {
      if (!groups.has(item.group)) {
        groups.set(item.group, []);
      }
      groups.get(item.group).push(item);
    });
    groups.forEach(function (items, name) {
      var list = h('div', { className: 'ls-palette' });
      items.forEach(function (item) {
        var el = h('div', { className: 'ls-palette-item' + (item.snippet ? ' ls-snippet' : ''), text: item.name,
          title: 'Drag into the page, or double-click to insert at the selection', 'data-item': item.name });
        el.addEventListener('mousedown', function (ev) {
          LE.drag.beginInsert(ev, item.kind, function (doc) { return LE.palette.make(item, doc); });
        });
        el.addEventListener('dblclick', function () {
          if (S.started && !S.busy) {
            LE.palette.insertAtSelection(item);
          }
        });
        list.appendChild(el);
      });
      b.appendChild(section(name, [list]));
    });
  }

  // --- properties panel --------------------------------------------------

  function styleTarget(node) {
    if (node.id && /^-?[A-Za-z_][A-Za-z0-9_-]*$/.test(node.id)) {
      return '#' + node.id;
    }
    var c = Array.prototype.find.call(node.classList, function (x) { return !G.isStructureClass(x) && x.indexOf('ls-') !== 0; });
    return c && /^-?[A-Za-z_][A-Za-z0-9_-]*$/.test(c) ? '.' + c : null;
  }

  // Why a name typed into the Classes field cannot be one of the element's
  // classes, or null when it can.
  function classRefusal(name) {
    if (!/^-?[A-Za-z_][A-Za-z0-9_-]*$/.test(name)) {
      return 'class names hold letters, digits, "-" and "_" and begin with a letter or "_"';
    }
    if (name.indexOf('ls-') === 0) {
      return 'names starting with "ls-" are the editor\'s own';
    }
    if (G.isStructureClass(name)) {
      return 'grid classes are set by the grid fields';
    }
    return null;
  }

  // A style needs a selector: without id or class the element gets an id
  // first (in the same undo entry).
  function setStyle(node, prop, value) {
    C.run('Change style', function () {
      var sel = styleTarget(node);
      if (!sel) {
        var rec = C.pageOf(node);
        var k = 1;
        while (rec.doc.getElementById('el' + k)) {
          k += 1;
        }
        C.setAttribute(node, 'id', 'el' + k);
        sel = '#el' + k;
      }
      C.setStyle(sel, prop, value);
    });
  }

  function columnSection(node) {
    var key = S.editKey;
    var v = G.valuesAt(G.readColumn(node, S.settings), key, S.settings);
    var max = S.settings.maxColumns;
    var label = key === 'base' ? 'Column (base width)' : 'Column (at ' + key + ' px)';
    function num(prop, min, maxv) {
      return LE.dom.field(prop.charAt(0).toUpperCase() + prop.slice(1), input('number', v[prop], function (val) {
        var n = Number(val);
        if (!Number.isInteger(n) || n < min || n > maxv) {
          LE.view.notice(prop + ' must be a whole number from ' + min + ' to ' + maxv + '.');
          LE.view.renderPanels();
          return;
        }
        C.setColumnValue(node, key, prop, n);
        LE.view.afterGridEdit();
      }, { min: min, max: maxv, 'data-prop': prop }));
    }
    return section(label, [
      num('span', 1, max), num('offset', 0, max - 1), num('push', 0, max - 1), num('pull', 0, max - 1),
      LE.dom.field('Hidden', input('checkbox', v.hidden, function (checked) {
        C.setColumnValue(node, key, 'hidden', !!checked);
        if (checked) {
          LE.bus.alert('HIDDEN_ALERT', 'The column is hidden at this width. It stays in the page and can be shown again from the Properties panel.');
        }
      }, { 'data-prop': 'hidden' }))
    ]);
  }

  function attrField(node, name, label) {
    return LE.dom.field(label, input('text', node.getAttribute(name), function (val) {
      var v = val.trim();
      if ((name === 'href' || name === 'src') && v && LE.html.unsafeUrl(v)) {
        LE.view.notice('That address is not allowed.');
        LE.view.renderPanels();
        return;
      }
      if (name === 'id' && v && !/^[A-Za-z][A-Za-z0-9_:.-]*$/.test(v)) {
        LE.view.notice('An id starts with a letter and holds no blanks.');
        LE.view.renderPanels();
        return;
      }
      C.setAttribute(node, name, v === '' && name !== 'alt' ? null : v);
    }, { 'data-attr': name }));
  }

  // The kinds of image a page may hold, by their first bytes: the file's
  // content decides, not its name or the type the engine guesses. An SVG is
  // a text, known by its start (isSvg).
  var IMAGE_SIGNATURES = [
    { type: 'image/png', at: 0, bytes: [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a] },
    { type: 'image/jpeg', at: 0, bytes: [0xff, 0xd8, 0xff] },
    { type: 'image/gif', at: 0, bytes: [0x47, 0x49, 0x46, 0x38] },
    { type: 'image/webp', at: 8, bytes: [0x57, 0x45, 0x42, 0x50], also: [0x52, 0x49, 0x46, 0x46] },
    { type: 'image/bmp', at: 0, bytes: [0x42, 0x4d] },
    { type: 'image/svg+xml', test: function (bytes) { return svgStart(bytes) === 'svg'; } }
  ];

  var SVG_NAMESPACE = 'http://www.w3.org/2000/svg';

  // A file's bytes as text for the start of an SVG: UTF-8 (the bytes past
  // ASCII as they are) or UTF-16 by its byte order mark.
  function textOf(bytes) {
    var units = bytes;
    var start = 0;
    if (bytes[0] === 0xef && bytes[1] === 0xbb && bytes[2] === 0xbf) {
      start = 3;
    } else if ((bytes[0] === 0xfe && bytes[1] === 0xff) || (bytes[0] === 0xff && bytes[1] === 0xfe)) {
      var big = bytes[0] === 0xfe;
      units = new Uint16Array((bytes.length - 2) >> 1);
      for (var i = 0; i < units.length; i++) {
        units[i] = big ? (bytes[2 + 2 * i] << 8) | bytes[3 + 2 * i] : bytes[2 + 2 * i] | (bytes[3 + 2 * i] << 8);
      }
    }
    var out = '';
    for (var k = start; k < units.length; k += 0x8000) {
      out += String.fromCharCode.apply(null, units.subarray(k, Math.min(k + 0x8000, units.length)));
    }
    return out;
  }

  // Whether bytes are an SVG picture as a browser shows one ('svg'): an XML
  // text whose root element is svg in the SVG namespace (with a prefix too,
  // "svg:svg"); 'no namespace' for a root svg outside it, which a browser
  // shows as a broken picture; null for anything else. Before the root: a byte order mark, the XML declaration,
  // comments, processing instructions, a document type (whose internal
  // subset may declare the entity the namespace is written with, as drawing
  // programs write it: xmlns="&ns_svg;") and blanks. The program judges the
  // same way (core/SvgText) and draws nothing past the start here.
  function svgStart(bytes) {
    var text = textOf(bytes);
    var at = 0;
    var entities = Object.create(null);
    function skipBlanks() {
      while (at < text.length && /[ \t\r\n]/.test(text.charAt(at))) {
        at += 1;
      }
    }
    function past(end) {
      var i = text.indexOf(end, at);
      at = i < 0 ? text.length : i + end.length;
      return i >= 0;
    }
    function quoted() {
      var i = text.indexOf(text.charAt(at), at + 1);
      if (i < 0) {
        return null;
      }
      var value = text.slice(at + 1, i);
      at = i + 1;
      return value;
    }
    // Up to a declaration's ">", past its literals.
    function declaration() {
      while (at < text.length) {
        var c = text.charAt(at);
        if (c === '>') {
          at += 1;
          return true;
        }
        if (c === '"' || c === '\'') {
          if (quoted() === null) {
            return false;
          }
        } else {
          at += 1;
        }
      }
      return false;
    }
    function subset() {
      for (;;) {
        skipBlanks();
        var ok;
        if (text.charAt(at) === ']') {
          at += 1;
          return true;
        } else if (text.substr(at, 4) === '<!--') {
          at += 4;
          ok = past('-->');
        } else if (text.substr(at, 2) === '<?') {
          ok = past('?>');
        } else if (text.substr(at, 8) === '<!ENTITY') {
          at += 8;
          skipBlanks();
          var named = /^([^\s%"'<>&;]+)\s+(?=["'])/.exec(text.substr(at, 512));
          if (named) {
            at += named[0].length;
            var value = quoted();
            if (value === null) {
              return false;
            }
            if (!(named[1] in entities)) {
              entities[named[1]] = value;
            }
          }
          ok = declaration();
        } else if (text.substr(at, 2) === '<!') {
          ok = declaration();
        } else if (text.charAt(at) === '%') {
          ok = past(';');
        } else {
          return false;
        }
        if (!ok) {
          return false;
        }
      }
    }
    // An attribute value as the XML reader gives it; null past a bound.
    var references = 0;
    function expand(value, depth) {
      var out = '';
      var parts = value.split('&');
      out += parts[0];
      for (var i = 1; i < parts.length; i++) {
        var end = parts[i].indexOf(';');
        references += 1;
        if (end < 0 || references > 4096 || depth > 8 || out.length > 1024) {
          return null;
        }
        var ref = parts[i].slice(0, end);
        var got = { lt: '<', gt: '>', amp: '&', apos: '\'', quot: '"' }[ref];
        if (/^#x[0-9a-fA-F]{1,6}$/.test(ref)) {
          got = String.fromCharCode(parseInt(ref.slice(2), 16));
        } else if (/^#[0-9]{1,7}$/.test(ref)) {
          got = String.fromCharCode(parseInt(ref.slice(1), 10));
        } else if (got === undefined && ref in entities) {
          got = expand(entities[ref], depth + 1);
        }
        if (typeof got !== 'string') {
          return null;
        }
        out += got + parts[i].slice(end + 1);
      }
      return out.replace(/[\t\r\n]/g, ' ');
    }
    if (/^<\?xml[ \t\r\n]/.test(text) && !past('?>')) {
      return null;
    }
    for (;;) {
      skipBlanks();
      if (text.substr(at, 4) === '<!--') {
        at += 4;
        if (!past('-->')) {
          return null;
        }
      } else if (/^<\?xml[ \t\r\n?]/.test(text.substr(at, 6))) {
        return null;
      } else if (text.substr(at, 2) === '<?') {
        if (!past('?>')) {
          return null;
        }
      } else if (text.substr(at, 9) === '<!DOCTYPE') {
        at += 9;
        var closed = false;
        while (at < text.length && !closed) {
          var c = text.charAt(at);
          if (c === '>') {
            at += 1;
            closed = true;
          } else if (c === '"' || c === '\'') {
            if (quoted() === null) {
              return null;
            }
          } else if (c === '[') {
            at += 1;
            if (!subset()) {
              return null;
            }
          } else {
            at += 1;
          }
        }
        if (!closed) {
          return null;
        }
      } else {
        break;
      }
    }
    var root = /^<([A-Za-z_\u0080-\uffff][^\s/>]*)/.exec(text.substr(at, 256));
    if (!root) {
      return null;
    }
    at += root[0].length;
    var colon = root[1].indexOf(':');
    var prefix = colon < 0 ? '' : root[1].slice(0, colon);
    if (root[1].slice(colon + 1) !== 'svg') {
      return null;
    }
    var attribute = /[ \t\r\n]+([^\s=/>]+)[ \t\r\n]*=[ \t\r\n]*("[^"<]*"|'[^'<]*')|[ \t\r\n]*(\/?>)/g;
    for (;;) {
      attribute.lastIndex = at;
      var m = attribute.exec(text);
      if (!m || m.index !== at) {
        return null;
      }
      if (m[3]) {
        return 'no namespace';
      }
      at = attribute.lastIndex;
      if (m[1] === (prefix ? 'xmlns:' + prefix : 'xmlns')) {
        return expand(m[2].slice(1, -1), 0) === SVG_NAMESPACE ? 'svg' : 'no namespace';
      }
    }
  }

  function imageType(bytes) {
    function match(list, at) {
      return list.every(function (b, i) { return bytes[at + i] === b; });
    }
    var hit = IMAGE_SIGNATURES.find(function (sig) {
      if (sig.test) {
        return sig.test(bytes);
      }
      return bytes.length >= sig.at + sig.bytes.length && match(sig.bytes, sig.at) && (!sig.also || match(sig.also, 0));
    });
    return hit ? hit.type : null;
  }

  function base64(bytes) {
    var out = '';
    for (var i = 0; i < bytes.length; i += 0x8000) {
      out += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(out);
  }

  // The file each image last took its picture from, with the address it
  // gave: the panel names the file while the image still shows that picture
  // (an undo or a new address puts the field back to no file).
  var chosenFiles = new WeakMap();

  // The program's limit (ProjectImages::kMaxBytes): a larger file is
  // refused before it is read into the page at all.
  var MAX_IMAGE_BYTES = 50 * 1024 * 1024;

  // A compressed file (an .svgz): the program's reason
  // (ProjectImages::CompressedText).
  var COMPRESSED_NOTICE = 'That file is compressed, as an .svgz is: browsers do not show a compressed SVG from a ' +
    'web site\'s folder. Save it as a plain .svg and choose that.';
  var NO_NAMESPACE_NOTICE = 'That SVG\'s root element is not in the SVG namespace ' +
    '(xmlns="http://www.w3.org/2000/svg"): browsers do not show it.';

  // A local image becomes a file of the project: its bytes go to the program
  // once, and the page keeps only the address the program gives
  // ("images/<name>", beside the page files).
  function useImageFile(node, file, done) {
    var finish = function (notice) {
      if (notice) {
        LE.view.notice(notice);
      }
      if (done) {
        done();
      }
    };
    if (!file.size) {
      finish('That file is empty.');
      return;
    }
    if (file.size > MAX_IMAGE_BYTES) {
      finish('The image is ' + Math.ceil(file.size / 1048576) + ' MB; a project takes images up to ' +
        MAX_IMAGE_BYTES / 1048576 + ' MB.');
      return;
    }
    var reader = new FileReader();
    reader.onload = function () {
      var bytes = reader.result ? new Uint8Array(reader.result) : new Uint8Array(0);
      if (bytes[0] === 0x1f && bytes[1] === 0x8b) {
        finish(COMPRESSED_NOTICE);
        return;
      }
      if (!imageType(bytes)) {
        finish(svgStart(bytes) === 'no namespace' ? NO_NAMESPACE_NOTICE : 'That file is not an image.');
        return;
      }
      var stored = LE.bus.addImage(base64(bytes), typeof file.name === 'string' ? file.name : '');
      if (stored.error) {
        finish(stored.error);
        return;
      }
      chosenFiles.set(node, { name: typeof file.name === 'string' ? file.name : '', src: stored.src });
      C.setAttribute(node, 'src', stored.src, 'Image from file');
      finish(null);
    };
    reader.onerror = function () {
      finish('The file could not be read.');
    };
    reader.readAsArrayBuffer(file);
  }

  // The engine's own file field keeps saying it has no file once the panel
  // is drawn again after the picture was taken, and its text does not fit
  // the panel: the field lies invisible over a button and the file's name,
  // which is cut to the panel's width. The field is emptied once its file
  // is taken: a field that kept a refused file would see no change when
  // the same file is chosen again, and that choice would go unanswered.
  function imageFromFile(node) {
    var file = h('input', { type: 'file', accept: 'image/*', 'data-attr': 'file' });
    file.addEventListener('change', function () {
      var f = file.files && file.files[0];
      if (!f) {
        return;
      }
      file.value = '';
      if (S.started && !S.busy) {
        useImageFile(node, f);
      }
    });
    var chosen = chosenFiles.get(node);
    var name = chosen && chosen.name && chosen.src === node.getAttribute('src') ? chosen.name : '';
    return LE.dom.field('From a file', h('span', { className: 'ls-file' }, [
      h('span', { className: 'ls-file-button', text: 'Choose...' }),
      h('span', { className: 'ls-file-name', 'data-file-name': '', text: name || 'No file', title: name || null }),
      file
    ]));
  }

  function visibilitySection(node) {
    var key = S.editKey;
    var hidden = G.valuesAt(G.readColumn(node, S.settings), key, S.settings).hidden;
    return section(key === 'base' ? 'Visibility (base width)' : 'Visibility (at ' + key + ' px)', [
      LE.dom.field('Hidden', input('checkbox', hidden, function (checked) {
        C.setHidden(node, key, !!checked);
        if (checked) {
          LE.bus.alert('HIDDEN_ALERT', 'The element is hidden at this width. It stays in the page and can be shown again from the Properties panel.');
        }
      }, { 'data-prop': 'hidden' }))
    ]);
  }

  function containerSection(node) {
    var fwName = S.settings.framework;
    var qs = node.classList.contains('qs-container') || node.classList.contains('qs-container-fluid');
    var fixedCls = qs || fwName !== 'bootstrap2' ? 'qs-container' : 'container';
    var fluidCls = fixedCls + '-fluid';
    return section('Container', [LE.dom.field('Fluid width', input('checkbox', node.classList.contains(fluidCls), function (checked) {
      var classes = Array.prototype.filter.call(node.classList, function (c) { return c !== fixedCls && c !== fluidCls; });
      classes.unshift(checked ? fluidCls : fixedCls);
      C.setAttribute(node, 'class', classes.join(' '), 'Container width');
    }, { 'data-prop': 'fluid' }))]);
  }

  function styleSection(node) {
    var sel = styleTarget(node);
    var decls = sel ? LE.styles.getRule(S.elementsCss, sel) : {};
    var props = [['color', 'Colour'], ['background-color', 'Background'], ['font-family', 'Font'], ['font-size', 'Font size'],
      ['margin', 'Margin'], ['padding', 'Padding'], ['border', 'Border']];
    var fields = props.map(function (p) {
      return LE.dom.field(p[1], input('text', decls[p[0]] || '', function (val) {
        if (val && !LE.styles.safeValue(val)) {
          LE.view.notice('That value is not allowed.');
          LE.view.renderPanels();
          return;
        }
        setStyle(node, p[0], val.trim());
      }, { 'data-style': p[0] }));
    });
    return section('Style' + (sel ? ' (' + sel + ')' : ''), fields);
  }

  function renderProperties() {
    var b = bodies.properties;
    LE.dom.clear(b);
    var node = Sel.get();
    if (!node) {
      b.appendChild(h('p', { className: 'ls-note', text: 'Select something in the page.' }));
      return;
    }
    b.appendChild(h('p', { className: 'ls-selected-name', text: Sel.describe(node) }));
    if (node.nodeType !== 1) {
      return;
    }
    if (Sel.kind(node) === 'column') {
      b.appendChild(columnSection(node));
    }
    if (Sel.kind(node) === 'container') {
      b.appendChild(containerSection(node));
    }
    if (Sel.kind(node) !== 'column') {
      b.appendChild(visibilitySection(node));
    }
    var listId = 'ls-class-list';
    var datalist = h('datalist', { id: listId });
    var known = Array.isArray(S.editorData.classAutoCompletes) ? S.editorData.classAutoCompletes : [];
    known.forEach(function (c) {
      if (typeof c === 'string') {
        datalist.appendChild(h('option', { value: c }));
      }
    });
    var userClasses = Array.prototype.filter.call(node.classList, function (c) { return !G.isStructureClass(c); }).join(' ');
    var classes = input('text', userClasses, function (val) {
      var names = val.split(/\s+/).filter(function (c) { return c; });
      var kept = [];
      var left = [];
      names.forEach(function (c) {
        var why = classRefusal(c);
        if (why) {
          left.push('"' + c + '": ' + why);
        } else {
          kept.push(c);
        }
      });
      var grid = Array.prototype.filter.call(node.classList, function (c) { return G.isStructureClass(c); });
      var text = grid.concat(kept).join(' ');
      // Nothing typed could be taken: the element keeps the classes it has.
      if ((kept.length || !left.length) && text !== (node.getAttribute('class') || '')) {
        C.setAttribute(node, 'class', text === '' ? null : text, 'Change classes');
      }
      if (left.length) {
        // The field shows what was taken; the notice says why the rest was not.
        LE.view.notice('Left out ' + left.join('; ') + '.');
        LE.view.renderPanels();
      }
    }, { list: listId, 'data-attr': 'class' });
    var attrs = [LE.dom.field('Classes', classes), datalist, attrField(node, 'id', 'Id'), attrField(node, 'title', 'Title')];
    var tag = node.tagName.toUpperCase();
    if (tag === 'A') {
      attrs.push(attrField(node, 'href', 'Address'));
    }
    if (tag === 'IMG') {
      attrs.push(attrField(node, 'src', 'Address'));
      attrs.push(attrField(node, 'alt', 'Alternative text'));
      attrs.push(imageFromFile(node));
    }
    b.appendChild(section('Attributes', attrs));
    b.appendChild(styleSection(node));
  }

  var renderers = { layout: renderLayout, elements: renderElements, properties: renderProperties };

  var Panels = {
    build: function (parent) {
      var tabBar = h('div', { className: 'ls-tabs' });
      parent.appendChild(tabBar);
      ['layout', 'elements', 'properties'].forEach(function (name) {
        tabs[name] = h('button', { type: 'button', className: 'ls-tab', 'data-panel': name,
          text: name.charAt(0).toUpperCase() + name.slice(1), onclick: function () { Panels.show(name); } });
        tabBar.appendChild(tabs[name]);
        bodies[name] = h('div', { className: 'ls-panel', id: 'ls-panel-' + name });
        parent.appendChild(bodies[name]);
      });
      Panels.show(S.panel);
    },
    show: function (name) {
      S.panel = name;
      Object.keys(bodies).forEach(function (k) {
        bodies[k].style.display = k === name ? 'block' : 'none';
        tabs[k].classList.toggle('ls-active', k === name);
      });
      Panels.render(name);
    },
    render: function (name) {
      var which = name ? [name] : [S.panel];
      which.forEach(function (k) {
        if (bodies[k] && k === S.panel) {
          try {
            renderers[k]();
          } catch (e) {
            LE.log.error('panel ' + k + ' failed: ' + e.message);
          }
        }
      });
    },
    current: function () {
      return S.panel;
    },
    commitTyped: function () {
      var f = typedField();
      if (f) {
        f.lsTake();
      }
    },
    holdsTyped: function () {
      return typedField() !== null;
    },
    useImageFile: useImageFile,
    imageType: imageType
  };

  LE.panels = Panels;
})(window.LoomsteadEditor);
