/* The grid as the page's html carries it, and the grid settings of a project.
 *
 * Per-breakpoint values are classes keyed by the breakpoint's width, so that
 * adding a breakpoint shifts nothing and the html alone holds the whole grid:
 *   base (outside every breakpoint)  Quernstone: qs-col qs-span-N qs-offset-N
 *                                    Bootstrap 2: spanN offsetN
 *                                    both: qs-push-N qs-pull-N qs-hide
 *   at breakpoint W                  qs-W-span-N qs-W-offset-N qs-W-push-N
 *                                    qs-W-pull-N qs-W-hide qs-W-show
 * Desktop-down projects apply W below and at W pixels (max-width), mobile-first
 * projects at and above W (min-width). editor/FORMAT.md has the full rules. */
(function (LE) {
  'use strict';
  var U = LE.util;

  var PRESETS = {
    quernstone: {
      framework: 'quernstone', breakpoints: [], maxColumns: 12, gutter: 16,
      components: ['essentials', 'forms', 'typography', 'tooltips-popover', 'tags', 'panels', 'modal', 'icons-only'],
      required: 'essentials'
    },
    bootstrap2: {
      framework: 'bootstrap2', breakpoints: [480, 767, 979, 1200], maxColumns: 12, gutter: 32,
      components: ['grid', 'scaffolding', 'base-css', 'components', 'js-components', 'miscellaneous', 'responsive'],
      required: 'grid'
    }
  };
  var MAX_COLUMNS_LIMIT = 24;
  var MAX_GUTTER = 200;
  var MAX_BREAKPOINT = 10000;

  function preset(framework) {
    return PRESETS[framework === 'bootstrap2' ? 'bootstrap2' : 'quernstone'];
  }

  // Reads a breakpoint given as a decimal text (or a number): a positive whole
  // number of pixels, or NaN.
  function parseBreakpoint(v) {
    if (typeof v === 'number') {
      return Number.isInteger(v) && v > 0 && v <= MAX_BREAKPOINT ? v : NaN;
    }
    if (typeof v !== 'string' || !/^\s*\d+(\.0*)?\s*$/.test(v)) {
      return NaN;
    }
    var n = parseInt(v, 10);
    return n > 0 && n <= MAX_BREAKPOINT ? n : NaN;
  }

  // The grid settings of a model. Invalid values are replaced by the preset's
  // for the canvas and listed in "problems"; the model itself is not touched.
  function readSettings(model) {
    var problems = [];
    var fwText = U.str(model, 'framework', '');
    var framework = fwText === 'bootstrap2' ? 'bootstrap2' : 'quernstone';
    if (fwText !== framework) {
      problems.push('unknown framework "' + fwText + '" read as quernstone');
    }
    var p = preset(framework);
    var s = {
      framework: framework,
      useEM: U.bool(model, 'useEM', false),
      mobileFirst: U.bool(model, 'mobileFirst', false),
      breakpoints: p.breakpoints.slice(),
      maxColumns: p.maxColumns,
      gutter: p.gutter,
      components: p.components.slice(),
      problems: problems
    };
    var bps = U.arr(model, 'breakpoints');
    if (bps) {
      var list = [];
      bps.forEach(function (b) {
        var n = parseBreakpoint(b);
        if (isNaN(n)) {
          problems.push('breakpoint ' + JSON.stringify(b) + ' is not a positive whole number');
        } else if (list.indexOf(n) >= 0) {
          problems.push('breakpoint ' + n + ' repeated');
        } else {
          list.push(n);
        }
      });
      s.breakpoints = list.sort(function (a, b) { return a - b; });
    } else if (U.has(model, 'breakpoints')) {
      problems.push('"breakpoints" is not an array');
    }
    var mc = U.num(model, 'max_columns', undefined);
    if (mc !== undefined) {
      if (Number.isInteger(mc) && mc >= 1 && mc <= MAX_COLUMNS_LIMIT) {
        s.maxColumns = mc;
      } else {
        problems.push('max_columns ' + mc + ' is not a whole number from 1 to ' + MAX_COLUMNS_LIMIT);
      }
    } else if (U.has(model, 'max_columns')) {
      problems.push('max_columns is not a number');
    }
    var g = U.num(model, 'gutter', undefined);
    if (g !== undefined) {
      if (g >= 0 && g <= MAX_GUTTER) {
        s.gutter = g;
      } else {
        problems.push('gutter ' + g + ' is outside 0 to ' + MAX_GUTTER);
      }
    } else if (U.has(model, 'gutter')) {
      problems.push('gutter is not a number');
    }
    var comps = U.arr(model, 'frameworkComponents');
    if (comps) {
      var known = comps.filter(function (c) { return p.components.indexOf(c) >= 0; });
      if (known.indexOf(p.required) < 0) {
        known.unshift(p.required);
      }
      // Fixed order, whatever the model's order.
      s.components = p.components.filter(function (c) { return known.indexOf(c) >= 0; });
    }
    return s;
  }

  function gridKey(s) {
    return JSON.stringify([s.framework, s.useEM, s.mobileFirst, s.breakpoints, s.maxColumns, s.gutter]);
  }

  function sameGrid(a, b) {
    return gridKey(a) === gridKey(b);
  }

  // --- structure ---------------------------------------------------------

  var OPAQUE_TAGS = new Set(['SCRIPT', 'STYLE', 'TEMPLATE', 'NOSCRIPT', 'SVG', 'MATH', 'IFRAME', 'FRAME',
    'FRAMESET', 'OBJECT', 'EMBED', 'APPLET', 'LINK', 'META', 'BASE', 'TITLE', 'HEAD', 'PORTAL']);
  var TEXT_TAGS = new Set(['P', 'H1', 'H2', 'H3', 'H4', 'H5', 'H6', 'A', 'LI', 'BUTTON', 'SPAN', 'LABEL',
    'BLOCKQUOTE', 'PRE', 'TD', 'TH', 'FIGCAPTION', 'SMALL', 'STRONG', 'EM', 'B', 'I', 'DT', 'DD', 'LEGEND', 'CAPTION']);

  function hasClass(el, c) {
    return !!el.classList && el.classList.contains(c);
  }

  function isContainer(el, fw) {
    if (!el || el.nodeType !== 1) {
      return false;
    }
    // Quernstone's own classes are understood in Bootstrap 2 projects too
    // (the starter page uses them).
    return hasClass(el, 'qs-container') || hasClass(el, 'qs-container-fluid') ||
      (fw === 'bootstrap2' && (hasClass(el, 'container') || hasClass(el, 'container-fluid')));
  }

  function isRow(el, fw) {
    if (!el || el.nodeType !== 1) {
      return false;
    }
    return hasClass(el, 'qs-row') || (fw === 'bootstrap2' && (hasClass(el, 'row') || hasClass(el, 'row-fluid')));
  }

  function hasSpanClass(el) {
    var found = false;
    Array.prototype.forEach.call(el.classList || [], function (c) {
      if (/^span\d+$/.test(c) || /^qs-span-\d+$/.test(c) || c === 'qs-col') {
        found = true;
      }
    });
    return found;
  }

  function isColumn(el, fw) {
    if (!el || el.nodeType !== 1 || !isRow(el.parentNode, fw)) {
      return false;
    }
    return hasSpanClass(el);
  }

  function isOpaque(node) {
    if (node.nodeType !== 1) {
      return node.nodeType !== 3;
    }
    var tag = node.tagName.toUpperCase();
    return OPAQUE_TAGS.has(tag) || tag.indexOf('-') >= 0 ||
      (typeof HTMLUnknownElement !== 'undefined' && node instanceof HTMLUnknownElement);
  }

  function kindOf(node, fw) {
    if (!node) {
      return null;
    }
    if (node.nodeType === 1) {
      var tag = node.tagName.toUpperCase();
      if (tag === 'BODY') {
        return 'body';
      }
      if (isColumn(node, fw)) {
        return 'column';
      }
      if (isRow(node, fw)) {
        return 'row';
      }
      if (isContainer(node, fw)) {
        return 'container';
      }
    }
    return isOpaque(node) ? 'opaque' : 'element';
  }

  function isTextElement(el) {
    if (!el || el.nodeType !== 1 || !TEXT_TAGS.has(el.tagName.toUpperCase())) {
      return false;
    }
    // Only simple inline content is edited in place, so that editing can
    // never lose a script, frame or other opaque part of the element.
    return !el.querySelector('script,style,template,iframe,frame,object,embed,svg,math,noscript,div,table,form,input,select,textarea,img,video,audio');
  }

  // --- column values -----------------------------------------------------

  var PROPS = ['span', 'offset', 'push', 'pull'];

  function emptyValues(maxColumns) {
    return { base: { span: maxColumns, offset: 0, push: 0, pull: 0, hidden: false }, bp: {} };
  }

  function isGridClass(c) {
    return c === 'qs-col' || c === 'qs-hide' || /^span\d+$/.test(c) || /^offset\d+$/.test(c) ||
      /^qs-(span|offset|push|pull)-\d+$/.test(c) || /^qs-\d+-(span|offset|push|pull)-\d+$/.test(c) ||
      /^qs-\d+-(hide|show)$/.test(c);
  }

  // Classes that make a node a container or a row.
  var STRUCTURE = new Set(['qs-container', 'qs-container-fluid', 'qs-row', 'container', 'container-fluid', 'row', 'row-fluid']);

  // Classes the grid owns: the user edits them through the grid's fields,
  // never as plain classes.
  function isStructureClass(c) {
    return STRUCTURE.has(c) || isGridClass(c);
  }

  function readColumn(el, settings) {
    var v = emptyValues(settings.maxColumns);
    Array.prototype.forEach.call(el.classList || [], function (c) {
      var m;
      if ((m = /^span(\d+)$/.exec(c)) || (m = /^qs-span-(\d+)$/.exec(c))) {
        v.base.span = parseInt(m[1], 10);
      } else if ((m = /^offset(\d+)$/.exec(c)) || (m = /^qs-offset-(\d+)$/.exec(c))) {
        v.base.offset = parseInt(m[1], 10);
      } else if ((m = /^qs-(push|pull)-(\d+)$/.exec(c))) {
        v.base[m[1]] = parseInt(m[2], 10);
      } else if (c === 'qs-hide') {
        v.base.hidden = true;
      } else if ((m = /^qs-(\d+)-(span|offset|push|pull)-(\d+)$/.exec(c))) {
        v.bp[m[1]] = v.bp[m[1]] || {};
        v.bp[m[1]][m[2]] = parseInt(m[3], 10);
      } else if ((m = /^qs-(\d+)-(hide|show)$/.exec(c))) {
        v.bp[m[1]] = v.bp[m[1]] || {};
        v.bp[m[1]].hidden = m[2] === 'hide';
      }
    });
    return v;
  }

  function clampValues(v, C) {
    function clampSet(o) {
      if ('span' in o) {
        o.span = Math.min(C, Math.max(1, o.span | 0));
      }
      ['offset', 'push', 'pull'].forEach(function (p) {
        if (p in o) {
          o[p] = Math.min(C - 1, Math.max(0, o[p] | 0));
        }
      });
    }
    clampSet(v.base);
    Object.keys(v.bp).forEach(function (k) { clampSet(v.bp[k]); });
    return v;
  }

  // family: 'bootstrap2' for columns of Bootstrap rows, else 'quernstone'.
  function columnClasses(v, settings, family) {
    var out = [];
    var b = v.base;
    if ((family || settings.framework) === 'bootstrap2') {
      out.push('span' + b.span);
      if (b.offset > 0) {
        out.push('offset' + b.offset);
      }
    } else {
      out.push('qs-col', 'qs-span-' + b.span);
      if (b.offset > 0) {
        out.push('qs-offset-' + b.offset);
      }
    }
    if (b.push > 0) {
      out.push('qs-push-' + b.push);
    }
    if (b.pull > 0) {
      out.push('qs-pull-' + b.pull);
    }
    if (b.hidden) {
      out.push('qs-hide');
    }
    Object.keys(v.bp).map(Number).sort(function (a, c) { return a - c; }).forEach(function (w) {
      var o = v.bp[w];
      PROPS.forEach(function (p) {
        if (typeof o[p] === 'number') {
          out.push('qs-' + w + '-' + p + '-' + o[p]);
        }
      });
      if (o.hidden === true) {
        out.push('qs-' + w + '-hide');
      } else if (o.hidden === false) {
        out.push('qs-' + w + '-show');
      }
    });
    return out;
  }

  // The class text of a column with the given values; classes that are not
  // grid classes stay, after the grid classes, in their order.
  function columnClassText(el, v, settings) {
    var others = Array.prototype.filter.call(el.classList || [], function (c) { return !isGridClass(c); });
    var row = el.parentNode;
    var family = settings.framework === 'bootstrap2' && row && row.classList && !row.classList.contains('qs-row') ? 'bootstrap2' : 'quernstone';
    return columnClasses(v, settings, family).concat(others).join(' ');
  }

  // The breakpoint keys in the order their media queries apply.
  function bpOrder(settings) {
    var l = settings.breakpoints.slice();
    return settings.mobileFirst ? l : l.reverse();
  }

  // The values in effect at a canvas width.
  function effective(v, width, settings) {
    var e = Object.assign({}, v.base);
    bpOrder(settings).forEach(function (w) {
      var applies = settings.mobileFirst ? width >= w : width <= w;
      var o = v.bp[w];
      if (applies && o) {
        Object.keys(o).forEach(function (p) { e[p] = o[p]; });
      }
    });
    return e;
  }

  // The values shown for an editing key ("base" or a breakpoint width): the
  // key's own values over those it inherits.
  function valuesAt(v, key, settings) {
    if (key === 'base') {
      return Object.assign({}, v.base);
    }
    return effective(v, Number(key), settings);
  }

  // Writes one property at an editing key.
  function setValue(v, key, prop, value) {
    var n = U.clone(v);
    if (key === 'base') {
      n.base[prop] = value;
    } else {
      n.bp[key] = n.bp[key] || {};
      n.bp[key][prop] = value;
    }
    return n;
  }

  // Drops the values of a removed breakpoint.
  function dropBreakpoint(v, w) {
    var n = U.clone(v);
    delete n.bp[w];
    return n;
  }

  function moveBreakpoint(v, from, to) {
    var n = U.clone(v);
    if (n.bp[from]) {
      n.bp[to] = n.bp[from];
      delete n.bp[from];
    }
    return n;
  }

  // The width the canvas takes for an editing key.
  function widthFor(key, settings) {
    if (key !== 'base') {
      return Number(key);
    }
    var l = settings.breakpoints;
    if (!l.length) {
      return 0; // the whole width available
    }
    return settings.mobileFirst ? Math.max(240, l[0] - 1) : 0;
  }

  // Columns of a row whose spans at some width no longer fit on one line.
  function overflowingRows(doc, settings) {
    var rows = [];
    var keys = ['base'].concat(settings.breakpoints.map(String));
    Array.prototype.forEach.call(doc.querySelectorAll('*'), function (el) {
      if (!isRow(el, settings.framework)) {
        return;
      }
      var cols = Array.prototype.filter.call(el.children, function (c) { return isColumn(c, settings.framework); });
      keys.some(function (k) {
        var total = 0;
        cols.forEach(function (c) {
          var e = valuesAt(readColumn(c, settings), k, settings);
          if (!e.hidden) {
            total += e.span + e.offset;
          }
        });
        if (total > settings.maxColumns) {
          rows.push(el);
          return true;
        }
        return false;
      });
    });
    return rows;
  }

  LE.grid = {
    PRESETS: PRESETS, preset: preset, parseBreakpoint: parseBreakpoint, readSettings: readSettings,
    sameGrid: sameGrid, kindOf: kindOf, isRow: isRow, isColumn: isColumn, isContainer: isContainer,
    isOpaque: isOpaque, isTextElement: isTextElement, isGridClass: isGridClass, isStructureClass: isStructureClass,
    emptyValues: emptyValues, readColumn: readColumn, clampValues: clampValues, columnClasses: columnClasses,
    columnClassText: columnClassText, effective: effective, valuesAt: valuesAt, setValue: setValue,
    dropBreakpoint: dropBreakpoint, moveBreakpoint: moveBreakpoint, widthFor: widthFor,
    overflowingRows: overflowingRows, bpOrder: bpOrder
  };
})(window.LoomsteadEditor);
