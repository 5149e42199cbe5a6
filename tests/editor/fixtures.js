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
