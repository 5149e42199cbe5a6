/* Small fixtures for the editor's tests: project models as the program's
 * 10100 gives them, and page html. */
(function () {
  'use strict';
  if (window.top !== window) {
    return;
  }
  var Fx = {
    doc: function (title, body, head) {
      return '<!DOCTYPE html>\n<html><head><meta charset="utf-8"><title>' + title + '</title>' + (head || '') +
        '</head><body>' + body + '</body></html>';
    },
    qsRow: function (spans) {
      return '<div class="qs-row">' + spans.map(function (s) {
        return '<div class="qs-col qs-span-' + s + '"><p>col ' + s + '</p></div>';
      }).join('') + '</div>';
    },
    page: function (name, body, children) {
      return { name: name, html: Fx.doc(name, body), headerContent: '', pages: children || [] };
    },
    model: function (o) {
      o = o || {};
      var bs = o.framework === 'bootstrap2';
      var m = {
        app_id: 'LoomsteadPro', build_number: '2746', baseSelectors: null, breakpoints: bs ? ['480', '767', '979', '1200'] : [],
        classAutoCompletes: null, elementsCss: '', framework: bs ? 'bootstrap2' : 'quernstone',
        frameworkComponents: bs ? ['grid', 'scaffolding', 'components', 'responsive', 'base-css', 'miscellaneous', 'js-components']
          : ['essentials', 'forms', 'typography', 'tooltips-popover', 'tags', 'panels', 'modal', 'icons-only'],
        gridCss: '', gutter: bs ? 32.0 : 16.0, inheritanceMap: {}, layout_name: 'Test site', max_columns: 12.0,
        mobileFirst: false, pages: [Fx.page('Index', '<div class="qs-container">' + Fx.qsRow([4, 8]) + '</div>')],
        position: [0], pro_version: true, reverseBaseSelectors: null, slug_id: '', useEM: false, useFlatModel: true,
        usedFonts: {}, user_email: '', wireframe_csspath: '', wireframe_cssfullpath: '', wireframe_file: 'default.wvw'
      };
      Object.keys(o).forEach(function (k) { m[k] = o[k]; });
      return m;
    }
  };
  window.Fx = Fx;
})();

/* The grid table shared by the per-preset test files: each row is an
 * operation on the page, the html it leaves, the gridCss rule it needs and
 * the column rectangles (as parts of their row's width, "rects"; or as
 * [left, width] parts, "boxes") at canvas widths. */
(function () {
  'use strict';
  if (window.top !== window) {
    return;
  }
  var Fx = window.Fx;
  Fx.gridSuite = function (preset) {
    var F = window.FakeProgram;
    var bs = preset.framework === 'bootstrap2';
    var rowCls = bs ? 'row-fluid' : 'qs-row';
    var col = function (s, extra) {
      return '<div class="' + (bs ? 'span' + s : 'qs-col qs-span-' + s) + (extra ? ' ' + extra : '') + '"><p>c</p></div>';
    };
    var body = '<div class="' + (bs ? 'container-fluid' : 'qs-container') + '"><div class="' + rowCls + '">' +
      col(4) + col(8) + '</div></div>';
    var model = Fx.model({ framework: preset.framework, useEM: !!preset.useEM, mobileFirst: !!preset.mobileFirst,
      breakpoints: preset.breakpoints.map(String), pages: [Fx.page('Index', body)] });
    F.configure({ model: model });
    var LE = function () { return window.LoomsteadEditor; };
    var T = window.T;
    T.screenshotWidths = preset.shots || [];

    function cols() {
      return Array.prototype.slice.call(LE().state.currentPage().doc.querySelectorAll('.' + rowCls + ' > *'));
    }
    // Widths of the shown columns as parts of their row, at a canvas width.
    function partsAt(w) {
      LE().canvas.setWidth(w);
      var d = LE().canvas.document();
      var row = d.querySelector('.' + rowCls).getBoundingClientRect();
      return Array.prototype.map.call(d.querySelectorAll('.' + rowCls + ' > *'), function (el) {
        var r = el.getBoundingClientRect();
        return r.width === 0 && r.height === 0 ? 0 : Math.round(r.width / row.width * 1000) / 1000;
      });
    }
    // [left, width] of the shown columns as parts of their row: a column
    // pushed in or indented shows in its left.
    function boxesAt(w) {
      LE().canvas.setWidth(w);
      var d = LE().canvas.document();
      var row = d.querySelector('.' + rowCls).getBoundingClientRect();
      return Array.prototype.map.call(d.querySelectorAll('.' + rowCls + ' > *'), function (el) {
        var r = el.getBoundingClientRect();
        return [Math.round((r.left - row.left) / row.width * 1000) / 1000, Math.round(r.width / row.width * 1000) / 1000];
      });
    }
    function checkBoxes(boxes) {
      Object.keys(boxes || {}).forEach(function (w) {
        var got = boxesAt(Number(w));
        var want = boxes[w];
        T.eq(got.length, want.length, 'columns at ' + w);
        want.forEach(function (b, i) {
          T.near(got[i][0], b[0], 0.004, 'left of column ' + i + ' at ' + w + 'px');
          T.near(got[i][1], b[1], 0.004, 'width of column ' + i + ' at ' + w + 'px');
        });
      });
    }
    function checkParts(rects) {
      Object.keys(rects || {}).forEach(function (w) {
        var got = partsAt(Number(w));
        var want = rects[w];
        T.eq(got.length, want.length, 'columns at ' + w);
        want.forEach(function (p, i) { T.near(got[i], p, 0.004, 'column ' + i + ' at ' + w + 'px'); });
      });
    }
    T.table('grid operation (' + preset.name + ')', preset.rows, function (row) {
      var alerts = F.alerts.length;
      row.op(LE(), cols());
      if (row.html) {
        var classes = cols().map(function (c) { return c.getAttribute('class'); });
        T.deepEq(classes, row.html, 'column classes');
      }
      (row.css || []).forEach(function (rule) {
        var css = LE().gridCss.generate(LE().state.settings);
        T.ok(css.indexOf(rule) >= 0, 'gridCss holds ' + rule);
      });
      var newAlerts = F.alerts.slice(alerts).map(function (a) { return a.dontShowCode; });
      T.deepEq(newAlerts, row.alerts || [], 'alerts');
      checkParts(row.rects);
      checkBoxes(row.boxes);
      T.deepEq(LE().state.settings.breakpoints, row.breakpoints || LE().state.settings.breakpoints);
    });
    T.test('every grid operation of ' + preset.name + ' undoes back to the page as loaded', function () {
      while (LE().history.canUndo()) {
        F.send(14217);
      }
      T.eq(JSON.parse(F.send(14237)).changes, false);
      var r = JSON.parse(F.send(14201, F.writeJson(F.model), true));
      T.eq(r.pages[0].html, F.model.pages[0].html, 'page html as given');
    });
  };
})();

/* The replies that hand the project over (14201 with the model, 14225 in
 * both layouts and as a preview) for a project of n pages after edits of
 * every kind the page contributes (no undo), held against digests of their
 * exact text: a change in how a reply is made must not change a byte of
 * it. Both engines write these pages the same way. */
(function () {
  'use strict';
  if (window.top !== window) {
    return;
  }
  var Fx = window.Fx;

  // Texts that JSON and html write in more than one way: quotes, back
  // slashes, control characters, the two script line ends, non-ASCII and a
  // pair of surrogates, character references, editor parts.
  function pageBody(i) {
    return '<div class="qs-container"><div class="qs-row"><div class="qs-col qs-span-6" data-ls-id="c' + i + '">' +
      '<h2>Page ' + i + ' \u2014 caf\u00e9 \u2713 \ud83d\ude00</h2><p class="lead ls-selected">"Quoted", a back\\slash,' +
      ' a tab\t, a line\nbreak, \u2028\u2029, \u0001 and &amp; &lt;tags&gt; &nbsp;</p></div>' +
      '<div class="qs-col qs-span-6"><img src="images/p' + i + '.jpg" alt="Photo ' + i + '">' +
      '<a href="page' + (i + 1) + '.html" title="a &quot;link&quot;">next</a></div></div></div>' +
      (i % 7 === 0 ? '<script>var s = "<\\/p>" + \'\\n\';</script>' : '') +
      (i % 5 === 0 ? '<!-- note ' + i + ' -->' : '');
  }

  Fx.replyProject = function (n) {
    var pages = [];
    for (var i = 0; i < n; i++) {
      var children = i % 10 === 3 ? [{ name: 'Page ' + i + '.1', html: Fx.doc('Page ' + i + '.1', pageBody(1000 + i)),
        headerContent: '' }] : [];
      var p = Fx.page('Page ' + i, pageBody(i), children);
      p.headerContent = i % 4 === 1 ? '<meta name="description" content="Page ' + i + '">' :
        (i % 4 === 2 ? '<title>Own title ' + i + '</title>' : '');
      pages.push(p);
    }
    return Fx.model({ pages: pages, breakpoints: ['600'], elementsCss: '.lead { color: #333; }',
      usedFonts: { Arial: 1 }, inheritanceMap: { a: ['b'] } });
  };

  // Two 32-bit FNV-1a lanes over the UTF-16 units, and the length.
  function digest(text) {
    var a = 0x811c9dc5;
    var b = 0x01000193;
    for (var i = 0; i < text.length; i++) {
      var c = text.charCodeAt(i);
      a = Math.imul(a ^ c, 0x01000193) >>> 0;
      b = Math.imul(b ^ c, 0x811c9dc5) >>> 0 ^ i;
    }
    return text.length + ':' + ('0000000' + (a >>> 0).toString(16)).slice(-8) + ('0000000' + (b >>> 0).toString(16)).slice(-8);
  }
  Fx.digest = digest;

  // An export request as the program sends it: the fake program's model
  // with the export's own members.
  Fx.exportRequest = function (flat, preview) {
    var F = window.FakeProgram;
    var m = JSON.parse(F.writeJson(F.model));
    m.export_path = '/tmp/out';
    m.isPreview = preview;
    if (flat) {
      m.flat_structure = true;
    }
    return m;
  };

  Fx.replySuite = function (n, goldens) {
    var F = window.FakeProgram;
    var T = window.T;
    F.configure({ model: Fx.replyProject(n) });
    var LE = function () { return window.LoomsteadEditor; };
    T.test('the replies of a ' + n + '-page project hand over the same text, byte for byte', function () {
      var S = LE().state;
      var C = LE().commands;
      T.eq(S.pages.size, n + Math.floor((n + 6) / 10), 'pages held');
      var got = {};
      got.unchanged = digest(F.send(14201, F.writeJson(F.model), true));
      // The current page, a page in the background, a child page, the grid
      // and the element styles (which also change the editor data).
      C.setColumnValue(S.currentPage().doc.querySelector('.qs-col'), 'base', 'span', 4);
      C.setAttribute(S.pages.get('Page 7').tree().querySelector('h2'), 'title', 'edited \u00e9 "7"');
      var child = S.pages.get('Page 3.1').tree();
      C.insert(child.querySelector('.qs-col'), null, [child.createElement('hr')]);
      C.addBreakpoint(480);
      C.setStyle('.lead', 'font-family', 'Georgia');
      T.eq(JSON.parse(F.send(14201)).changes, true, 'changes to hand over');
      got.modular = digest(F.send(14225, Fx.exportRequest(false, false)));
      got.flat = digest(F.send(14225, Fx.exportRequest(true, false)));
      got.preview = digest(F.send(14225, Fx.exportRequest(false, true)));
      got.merged = digest(F.send(14201, F.writeJson(F.model), true));
      Object.keys(got).forEach(function (k) {
        T.eq(got[k], goldens[k], k + ' (' + T.engine + ', digests now: ' + JSON.stringify(got) + ')');
      });
    });
  };
})();
