/* The project model as the page sees it: typed reading of the model text,
 * the page list with positions, and the merge that answers 14201 and 14223.
 *
 * Merge rules: the program owns page names, order, children, head content,
 * "position" and every member the page does not know; they come from the
 * given model unchanged. The page contributes only what the user changed:
 * the html of edited pages, the grid settings, gridCss, elementsCss and the
 * five editor-data members. When it contributes nothing, or on any doubt,
 * the given text is answered as it came. */
(function (LE) {
  'use strict';
  var U = LE.util;

  var EDITOR_DATA = ['classAutoCompletes', 'usedFonts', 'inheritanceMap', 'baseSelectors', 'reverseBaseSelectors'];

  // Flat list of the model's pages in document order: {name, html,
  // headerContent, position}. Members of the wrong type read as missing.
  function pageList(model) {
    var out = [];
    var top = U.arr(model, 'pages') || [];
    top.forEach(function (p, i) {
      if (!U.isObject(p)) {
        return;
      }
      out.push({ name: U.str(p, 'name', ''), html: U.str(p, 'html', ''),
        headerContent: U.str(p, 'headerContent', ''), position: [i] });
      (U.arr(p, 'pages') || []).forEach(function (c, j) {
        if (U.isObject(c)) {
          out.push({ name: U.str(c, 'name', ''), html: U.str(c, 'html', ''),
            headerContent: U.str(c, 'headerContent', ''), position: [i, j] });
        }
      });
    });
    return out;
  }

  function findPage(model, name) {
    var list = pageList(model);
    for (var i = 0; i < list.length; i++) {
      if (list[i].name === name) {
        return list[i];
      }
    }
    return null;
  }

  function currentPageName(model) {
    var pos = U.arr(model, 'position') || [0];
    var list = pageList(model);
    for (var i = 0; i < list.length; i++) {
      if (U.sameJson(list[i].position, pos)) {
        return list[i].name;
      }
    }
    return list.length ? list[0].name : null;
  }

  // contribution: {pages: Map(name -> html) of edited pages, grid: null or
  // {breakpoints, max_columns, gutter}, gridCss: null or text, elementsCss:
  // null or text, editorData: object of changed members}. Answers
  // {text, changed, problem}.
  //
  // The answer is the text JSON.stringify writes for the given model with
  // the contribution set into it. For a text in the form both writers give
  // (compact, one final line feed, the escapes JSON.stringify writes) that
  // text is made from the given one: the changed members are set into it
  // and every number is written the way JSON.stringify writes it, so that
  // the pages nobody edited are neither parsed nor written again. Reading
  // and writing every page of the model took four copies of the project's
  // text per answer, and an answer that found that memory given back (after
  // a collection) waited on the page faults of all of it. Any other text
  // takes the plain way below, with the same result.
  function merge(givenText, contribution) {
    var c = contribution || {};
    var fast = mergeInText(givenText, c);
    return fast || mergeParsed(givenText, c);
  }

  function mergeParsed(givenText, c) {
    var parsed = U.parseObject(givenText);
    if (parsed.error) {
      return { text: givenText, changed: false, problem: 'model ' + parsed.error };
    }
    var model = parsed.value;
    var changed = false;
    if (c.pages && c.pages.size) {
      var top = U.arr(model, 'pages');
      if (!top) {
        return { text: givenText, changed: false, problem: 'model has no "pages" array' };
      }
      var seen = new Set();
      var replace = function (p) {
        if (U.isObject(p) && typeof p.name === 'string' && c.pages.has(p.name) && !seen.has(p.name)) {
          seen.add(p.name);
          if (p.html !== c.pages.get(p.name)) {
            p.html = c.pages.get(p.name);
            changed = true;
          }
        }
      };
      top.forEach(function (p) {
        replace(p);
        (U.arr(p, 'pages') || []).forEach(replace);
      });
    }
    if (c.grid) {
      var bps = c.grid.breakpoints.map(String);
      if (!U.sameJson(model.breakpoints, bps)) {
        model.breakpoints = bps;
        changed = true;
      }
      ['max_columns', 'gutter'].forEach(function (k) {
        if (model[k] !== c.grid[k]) {
          model[k] = c.grid[k];
          changed = true;
        }
      });
    }
    if (typeof c.gridCss === 'string' && model.gridCss !== c.gridCss) {
      model.gridCss = c.gridCss;
      changed = true;
    }
    if (typeof c.elementsCss === 'string' && model.elementsCss !== c.elementsCss) {
      model.elementsCss = c.elementsCss;
      changed = true;
    }
    Object.keys(c.editorData || {}).forEach(function (k) {
      if (EDITOR_DATA.indexOf(k) >= 0 && !U.sameJson(model[k], c.editorData[k])) {
        model[k] = U.clone(c.editorData[k]);
        changed = true;
      }
    });
    if (!changed) {
      return { text: givenText, changed: false };
    }
    return { text: JSON.stringify(model) + '\n', changed: true };
  }

  // What the text form of the merge does not take: a control character
  // (white space between tokens included) other than the final line feed,
  // and an escape JSON.stringify does not write. A doubtful escaped back
  // slash only sends the text the plain way.
  var NOT_PLAIN = /[\u0000-\u0009\u000b-\u001f]|\n(?!$)|\\(?:[^"\\bfnrtu]|u(?!00(?:0[0-7bef]|1[0-9a-f])))/;
  // A surrogate without its other half: Chromium's JSON.stringify escapes it.
  var LONE_SURROGATE = /[\ud800-\udbff](?![\udc00-\udfff])|(?:^|[^\ud800-\udbff])[\udc00-\udfff]/;
  var NUMBER = /-?(?:0|[1-9]\d*)(?:\.\d+)?(?:[eE][+-]?\d+)?/g;
  var INDEX_KEY = /^(?:0|[1-9]\d*)$/;
  var WORDS = ['true', 'false', 'null'];
  var DOUBT = {};

  // The given text's outline: the model's members, its pages and their
  // children, each member as [key, start of its value, end]; other values
  // are only checked. Numbers JSON.stringify writes otherwise ("16.0",
  // "1e2") are listed in fixes with the text it writes. Throws DOUBT for
  // anything but a compact JSON object, an object key with an escape or one
  // a parsed object would reorder or hide (an index, "__proto__"), and a
  // key given twice.
  function outline(text, end, fixes) {
    var depth = 0;
    function string(i) {
      var q = i;
      for (;;) {
        q = text.indexOf('"', q + 1);
        if (q < 0 || q >= end) {
          throw DOUBT;
        }
        var k = q - 1;
        while (text.charCodeAt(k) === 92) {
          k -= 1;
        }
        if ((q - 1 - k) % 2 === 0) {
          return q + 1;
        }
      }
    }
    // Scans the value at i; answers its end. kind names what is kept of
    // it: 'model', 'page' (objects), 'pages' (an array of pages); into
    // holder.node.
    function value(i, kind, holder) {
      var c = text.charCodeAt(i);
      if (c === 34) {
        return string(i);
      }
      if (c === 123) {
        return object(i, kind === 'model' || kind === 'page' || kind === 'child' ? kind : null, holder);
      }
      if (c === 91) {
        return array(i, kind === 'pages' || kind === 'children' ? kind : null, holder);
      }
      if (c === 45 || (c >= 48 && c <= 57)) {
        NUMBER.lastIndex = i;
        var m = NUMBER.exec(text);
        if (!m || m.index !== i || m.index + m[0].length > end) {
          throw DOUBT;
        }
        var written = JSON.stringify(Number(m[0]));
        if (written !== m[0]) {
          fixes.push({ start: i, end: i + m[0].length, text: written });
        }
        return i + m[0].length;
      }
      for (var w = 0; w < WORDS.length; w++) {
        if (text.substr(i, WORDS[w].length) === WORDS[w] && i + WORDS[w].length <= end) {
          return i + WORDS[w].length;
        }
      }
      throw DOUBT;
    }
    function object(i, kind, holder) {
      if (++depth > 200) {
        throw DOUBT;
      }
      var node = kind ? { start: i, end: 0, members: [], byKey: new Map() } : null;
      var keys = new Set();
      var at = i + 1;
      if (text.charCodeAt(at) !== 125) {
        for (;;) {
          if (text.charCodeAt(at) !== 34) {
            throw DOUBT;
          }
          var keyEnd = string(at);
          var key = text.slice(at + 1, keyEnd - 1);
          if (text.charCodeAt(keyEnd) !== 58 || key.indexOf('\\') >= 0 || key === '__proto__' ||
              INDEX_KEY.test(key) || keys.has(key)) {
            throw DOUBT;
          }
          keys.add(key);
          var inner = null;
          if (kind === 'model' && key === 'pages') {
            inner = 'pages';
          } else if (kind === 'page' && key === 'pages') {
            inner = 'children';
          }
          var h = {};
          var valueEnd = value(keyEnd + 1, inner, h);
          if (node) {
            var member = { key: key, start: keyEnd + 1, end: valueEnd, node: h.node || null };
            node.members.push(member);
            node.byKey.set(key, member);
          }
          at = valueEnd;
          var sep = text.charCodeAt(at);
          if (sep === 125) {
            break;
          }
          if (sep !== 44) {
            throw DOUBT;
          }
          at += 1;
        }
      }
      depth -= 1;
      if (node) {
        node.end = at + 1;
        holder.node = node;
      }
      return at + 1;
    }
    function array(i, kind, holder) {
      if (++depth > 200) {
        throw DOUBT;
      }
      var items = kind === 'pages' || kind === 'children' ? [] : null;
      var at = i + 1;
      if (text.charCodeAt(at) !== 93) {
        for (;;) {
          var h = {};
          var start = at;
          at = value(at, items ? (kind === 'pages' ? 'page' : 'child') : null, h);
          if (items) {
            items.push({ node: h.node || null, start: start, end: at });
          }
          var sep = text.charCodeAt(at);
          if (sep === 93) {
            break;
          }
          if (sep !== 44) {
            throw DOUBT;
          }
          at += 1;
        }
      }
      depth -= 1;
      if (items) {
        holder.node = { items: items };
      }
      return at + 1;
    }
    var top = {};
    if (text.charCodeAt(0) !== 123 || value(0, 'model', top) !== end) {
      throw DOUBT;
    }
    return top.node;
  }

  // The outline of a text in the compact form: {model, end}; null for any
  // other text.
  function outlineOf(text, numbers) {
    if (typeof text !== 'string' || NOT_PLAIN.test(text) || LONE_SURROGATE.test(text)) {
      return null;
    }
    var end = text.charCodeAt(text.length - 1) === 10 ? text.length - 1 : text.length;
    try {
      return { model: outline(text, end, numbers), end: end };
    } catch (e) {
      if (e === DOUBT) {
        return null;
      }
      throw e;
    }
  }

  // The text form of the merge; null when the text is not in that form.
  function mergeInText(givenText, c) {
    var numbers = [];
    var read = outlineOf(givenText, numbers);
    if (!read) {
      return null;
    }
    var model = read.model;
    var end = read.end;
    var sets = [];
    function valueOf(member) {
      return member ? JSON.parse(givenText.slice(member.start, member.end)) : undefined;
    }
    // Sets a member of an object node: in place, or after its last member
    // (where an assignment puts a new one).
    var added = new Map();
    function set(node, key, v) {
      var written = JSON.stringify(v);
      if (written === undefined) {
        throw DOUBT;
      }
      var member = node.byKey.get(key);
      if (member) {
        sets.push({ start: member.start, end: member.end, order: sets.length, text: written });
        return;
      }
      var count = node.members.length + (added.get(node) || 0);
      added.set(node, (added.get(node) || 0) + 1);
      sets.push({ start: node.end - 1, end: node.end - 1, order: sets.length, text: (count ? ',' : '') + JSON.stringify(key) + ':' + written });
    }
    try {
      if (c.pages && c.pages.size) {
        var list = model.byKey.get('pages');
        if (!list || !list.node) {
          return { text: givenText, changed: false, problem: 'model has no "pages" array' };
        }
        var seen = new Set();
        var replace = function (item) {
          var p = item.node;
          var nameMember = p ? p.byKey.get('name') : null;
          if (!nameMember || givenText.charCodeAt(nameMember.start) !== 34) {
            return;
          }
          var name = valueOf(nameMember);
          if (c.pages.has(name) && !seen.has(name)) {
            seen.add(name);
            var html = c.pages.get(name);
            if (valueOf(p.byKey.get('html')) !== html) {
              set(p, 'html', html);
            }
          }
        };
        list.node.items.forEach(function (item) {
          replace(item);
          var children = item.node ? item.node.byKey.get('pages') : null;
          if (children && children.node) {
            children.node.items.forEach(replace);
          }
        });
      }
      if (c.grid) {
        var bps = c.grid.breakpoints.map(String);
        if (!U.sameJson(valueOf(model.byKey.get('breakpoints')), bps)) {
          set(model, 'breakpoints', bps);
        }
        ['max_columns', 'gutter'].forEach(function (k) {
          if (valueOf(model.byKey.get(k)) !== c.grid[k]) {
            set(model, k, c.grid[k]);
          }
        });
      }
      ['gridCss', 'elementsCss'].forEach(function (k) {
        if (typeof c[k] === 'string' && valueOf(model.byKey.get(k)) !== c[k]) {
          set(model, k, c[k]);
        }
      });
      Object.keys(c.editorData || {}).forEach(function (k) {
        if (EDITOR_DATA.indexOf(k) >= 0 && !U.sameJson(valueOf(model.byKey.get(k)), c.editorData[k])) {
          set(model, k, U.clone(c.editorData[k]));
        }
      });
    } catch (e) {
      if (e === DOUBT) {
        return null;
      }
      throw e;
    }
    if (!sets.length) {
      return { text: givenText, changed: false };
    }
    // Numbers inside a member set anew went with it.
    var fixes = sets.concat(numbers.filter(function (f) {
      return !sets.some(function (s) { return f.start >= s.start && f.end <= s.end; });
    })).sort(function (a, b) { return a.start - b.start || a.end - b.end || (a.order || 0) - (b.order || 0); });
    var out = [];
    var at = 0;
    fixes.forEach(function (f) {
      out.push(givenText.slice(at, f.start), f.text);
      at = f.end;
    });
    out.push(givenText.slice(at, end), '\n');
    return { text: out.join(''), changed: true };
  }

  // A model text (an export request) read as JSON.parse reads it, except
  // that each page's "html" is read from the text only when asked for, each
  // time: the export's reply then holds one page's given html at a time,
  // not every page's at once. Null for a text not in the compact form.
  function readLazily(text) {
    var read = outlineOf(text, []);
    if (!read) {
      return null;
    }
    function valueAt(start, end) {
      return JSON.parse(text.slice(start, end));
    }
    // level 0: the model, 1: a page, 2: a child page.
    function object(node, level) {
      var o = {};
      node.members.forEach(function (m) {
        if (m.key === 'html' && level > 0) {
          Object.defineProperty(o, 'html', { enumerable: true, configurable: true,
            get: function () { return valueAt(m.start, m.end); } });
        } else if (m.key === 'pages' && m.node && level < 2) {
          o.pages = m.node.items.map(function (item) {
            return item.node ? object(item.node, level + 1) : valueAt(item.start, item.end);
          });
        } else {
          o[m.key] = valueAt(m.start, m.end);
        }
      });
      return o;
    }
    return object(read.model, 0);
  }

  LE.project = {
    EDITOR_DATA: EDITOR_DATA, pageList: pageList, findPage: findPage,
    currentPageName: currentPageName, merge: merge, readLazily: readLazily
  };
})(window.LoomsteadEditor);
