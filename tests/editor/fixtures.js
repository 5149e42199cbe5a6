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
