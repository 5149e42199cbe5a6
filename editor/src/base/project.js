/* The project model as the page sees it: typed reading of the model text,
 * the page list with positions, and the merge that answers 14201 and 14223.
 *
 * Merge rules: the program owns page names, order, children, head content,
 * "position" and every member the page does not know; they come from the
 * given model unchanged. The page contributes only what the user changed:
 * the html of edited pages, the grid settings, gridCss, elementsCss and the
 * five editor-data members, each written into the given text where its
 * member stands; the rest of the text goes back byte for byte. When it
 * contributes nothing, or on any doubt, the given text is answered as it
 * came. */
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
  // {text, pieces, changed, problem}: pieces, the text's pieces in order,
  // and text, the same joined.
  function merge(givenText, contribution) {
    var c = contribution || {};
    return (typeof givenText === 'string' && mergeInPlace(givenText, c)) || mergeParsed(givenText, c);
  }

  // The members of the model the contribution sets, besides the pages'
  // html, in the order they are written: [key, value] pairs.
  function contributedMembers(c) {
    var members = [];
    if (c.grid) {
      members.push(['breakpoints', c.grid.breakpoints.map(String)], ['max_columns', c.grid.max_columns],
        ['gutter', c.grid.gutter]);
    }
    if (typeof c.gridCss === 'string') {
      members.push(['gridCss', c.gridCss]);
    }
    if (typeof c.elementsCss === 'string') {
      members.push(['elementsCss', c.elementsCss]);
    }
    Object.keys(c.editorData || {}).forEach(function (k) {
      if (EDITOR_DATA.indexOf(k) >= 0) {
        members.push([k, c.editorData[k]]);
      }
    });
    return members;
  }

  // Levels of the model read as members and elements: the model, its
  // pages, a page, its child pages, a child page.
  var PAGE_DEPTH = 5;

  // The merge on the given text itself: what the page contributes is
  // written where its member stands (or last, when the object lacks it) and
  // the rest goes back as slices of the text, so the html of pages the
  // page did not change is never decoded or written again. Null when the
  // text is not read that way; the parse decides then.
  function mergeInPlace(text, c) {
    var J = LE.jsonSpans;
    var model = J.spanAt(text, J.skipSpace(text, 0), PAGE_DEPTH);
    if (!model || !model.byKey || J.skipSpace(text, model.end) !== text.length) {
      return null;
    }
    var edits = [];
    var write = function (object, key, valueText) {
      var member = object.byKey.get(key);
      if (member) {
        edits.push({ start: member.start, end: member.end, text: valueText, order: edits.length });
        return;
      }
      var comma = object.byKey.size || object.added ? ',' : '';
      edits.push({ start: object.close, end: object.close, text: comma + JSON.stringify(key) + ':' + valueText,
        order: edits.length });
      object.added = true;
    };
    var writeIfOther = function (object, key, value) {
      var member = object.byKey.get(key);
      var valueText = JSON.stringify(value);
      if (valueText === undefined) {
        return false;
      }
      if (!member || !U.sameJson(J.valueOf(text, member), value)) {
        write(object, key, valueText);
      }
      return true;
    };
    if (c.pages && c.pages.size) {
      var top = model.byKey.get('pages');
      if (!top || !top.elements) {
        return null;
      }
      var seen = new Set();
      var replace = function (page) {
        var name = page.byKey && page.byKey.get('name');
        name = name ? J.valueOf(text, name) : null;
        if (typeof name === 'string' && c.pages.has(name) && !seen.has(name)) {
          seen.add(name);
          writeIfOther(page, 'html', c.pages.get(name));
        }
      };
      top.elements.forEach(function (page) {
        replace(page);
        var children = page.byKey && page.byKey.get('pages');
        (children && children.elements || []).forEach(replace);
      });
    }
    var wanted = contributedMembers(c);
    for (var i = 0; i < wanted.length; i++) {
      if (!writeIfOther(model, wanted[i][0], wanted[i][1])) {
        return null;
      }
    }
    if (!edits.length) {
      return { text: text, pieces: [text], changed: false };
    }
    var pieces = J.spliced(text, edits);
    return { get text() { return pieces.join(''); }, pieces: pieces, changed: true };
  }

  function mergeParsed(givenText, c) {
    var parsed = U.parseObject(givenText);
    if (parsed.error) {
      return { text: givenText, pieces: [givenText], changed: false, problem: 'model ' + parsed.error };
    }
    var model = parsed.value;
    var changed = false;
    if (c.pages && c.pages.size) {
      var top = U.arr(model, 'pages');
      if (!top) {
        return { text: givenText, pieces: [givenText], changed: false, problem: 'model has no "pages" array' };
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
    contributedMembers(c).forEach(function (m) {
      if (!U.sameJson(model[m[0]], m[1])) {
        model[m[0]] = U.clone(m[1]);
        changed = true;
      }
    });
    if (!changed) {
      return { text: givenText, pieces: [givenText], changed: false };
    }
    var pieces = U.jsonPieces(model, '\n');
    return { get text() { return pieces.join(''); }, pieces: pieces, changed: true };
  }

  // Bytes of a text as UTF-8: a pair of surrogates is four, any other unit
  // above 0x7ff three.
  function utf8Bytes(text) {
    var n = text.length;
    for (var i = 0; i < text.length; i++) {
      var c = text.charCodeAt(i);
      if (c >= 0x80) {
        n += c < 0x800 || (c >= 0xd800 && c <= 0xdfff) ? 1 : 2;
      }
    }
    return n;
  }

  function grouped(n) {
    return String(n).replace(/\B(?=(\d{3})+(?!\d))/g, ',');
  }

  var Project = {
    EDITOR_DATA: EDITOR_DATA, pageList: pageList, findPage: findPage,
    currentPageName: currentPageName, merge: merge, utf8Bytes: utf8Bytes,
    // The most text a project file may hold once its pictures are files,
    // in bytes of UTF-8, as the program bounds it: what would pass it is
    // not added, so that every save of the project is taken.
    MAX_TEXT_BYTES: 128 * 1024 * 1024,
    // Why the project may not grow past the bound, in words for the user.
    beyondText: function () {
      var bound = Project.MAX_TEXT_BYTES;
      var size = bound % 1048576 === 0 ? grouped(bound / 1048576) + ' MB' : grouped(bound) + ' bytes';
      return 'It would hold more than ' + size + ' of text besides its pictures, the most a project file may hold.';
    }
  };
  LE.project = Project;
})(window.LoomsteadEditor);
