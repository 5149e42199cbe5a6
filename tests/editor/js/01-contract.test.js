/* Every page method answers as the program reads it: a string always, the
 * right members, safe replies after a fault, also when called re-entrantly. */
(function () {
  'use strict';
  var F = window.FakeProgram;
  var QS = ['essentials', 'forms', 'typography', 'tooltips-popover', 'tags', 'panels', 'modal', 'icons-only'];
  var files = {};
  QS.forEach(function (c) {
    files[F.working + '/editor/layout/framework/quernstone/css/' + c + '.css'] = '/* ' + c + ' */\n.' + c + ' { color: red; }\n';
  });
  F.configure({
    model: Fx.model({ pages: [
      Fx.page('Index', '<div class="qs-container">' + Fx.qsRow([4, 8]) + '</div>',
        [{ name: 'Child', html: Fx.doc('Child', '<p>child</p>'), headerContent: '' }]),
      Fx.page('About', '<p id="a">about</p>')
    ] }),
    snippets: ['<!-- loomstead-snippet\nname: Hero\ngroup: Headers\n-->\n<div class="hero"><h1>Hi</h1></div>\n', 'not a snippet'],
    files: files
  });

  var LE = function () { return window.LoomsteadEditor; };

  function kind(text) {
    if (text === '') {
      return 'empty';
    }
    var v = JSON.parse(text);
    return Object.keys(v).sort().join(',');
  }

  var model = function () { return F.writeJson(F.model); };
  var ROWS = [
    { code: 14201, params: model, expect: 'app_id,baseSelectors,breakpoints,build_number,classAutoCompletes,elementsCss,framework,frameworkComponents,gridCss,gutter,inheritanceMap,layout_name,max_columns,mobileFirst,pages,position,pro_version,reverseBaseSelectors,slug_id,useEM,useFlatModel,usedFonts,user_email,wireframe_cssfullpath,wireframe_csspath,wireframe_file' },
    { code: 14202, params: '<!-- loomstead-snippet\nname: X\ngroup: G\n-->\n<p>x</p>', raw: true, expect: 'empty' },
    { code: 14203, params: { elementsCss: '' }, expect: 'empty' },
    { code: 14209, expect: 'response' }, { code: 14210, expect: 'response' }, { code: 14211, expect: 'response' },
    { code: 14212, expect: 'response' }, { code: 14213, expect: 'response' }, { code: 14214, expect: 'response' },
    { code: 14215, expect: 'response' }, { code: 14216, expect: 'response' }, { code: 14219, expect: 'response' },
    { code: 14220, expect: 'response' }, { code: 14221, expect: 'empty' },
    { code: 14226, expect: 'empty' },
    { code: 14234, params: function () { var m = JSON.parse(model()); m.export_path = '/x'; m.isPreview = false; return m; }, expect: 'css,path' },
    { code: 14234, name: 'flat', params: function () { var m = JSON.parse(model()); m.export_path = '/x'; m.isPreview = null; m.flat_structure = true; return m; }, expect: 'css,js,path' },
    { code: 14225, params: function () { var m = JSON.parse(model()); m.export_path = '/x'; m.isPreview = false; return m; }, expect: 'elementsCss,gridCss,pages' },
    { code: 14236, params: '', raw: true, expect: 'stylesheet,stylesheet_min' },
    { code: 14237, expect: 'changes' },
    { code: 14238, expect: 'empty' },
    { code: 14240, params: { panelName: 'layout' }, expect: 'empty' },
    { code: 14241, expect: 'selectionParents' },
    { code: 14242, params: { parent: 'nothing' }, expect: 'empty' },
    { code: 14243, params: { message: 'Pictures cannot be shown.' }, expect: 'response' },
    { code: 14235, params: model, expect: 'empty' },
    { code: 14223, name: 'unknown wireframe', params: function () { var m = JSON.parse(model()); m.path = ''; return m; }, expect: 'app_id,baseSelectors,breakpoints,build_number,classAutoCompletes,elementsCss,framework,frameworkComponents,gridCss,gutter,inheritanceMap,layout_name,max_columns,mobileFirst,pages,path,position,pro_version,reverseBaseSelectors,slug_id,useEM,useFlatModel,usedFonts,user_email,wireframe_cssfullpath,wireframe_csspath,wireframe_file' },
    { code: 14228, expect: 'empty' }, { code: 14228, name: 'back', expect: 'empty' },
    { code: 14204, expect: 'response' }, { code: 14205, expect: 'response' }, { code: 14206, expect: 'response' },
    { code: 14222, expect: 'response' }, { code: 14207, expect: 'empty' }, { code: 14208, expect: 'empty' },
    { code: 14217, expect: 'empty' }, { code: 14218, expect: 'empty' },
    { code: 14231, params: { pageName: 'About' }, expect: 'empty' },
    { code: 14229, params: { pageName: 'Index', pagePath: 'layout/index.html' }, expect: 'empty' },
    { code: 14233, params: { oldName: 'About', newName: 'About us' }, expect: 'empty' },
    { code: 14230, params: { pageName: 'Child' }, expect: 'empty' },
    { code: 14239, params: '{}', raw: true, expect: 'empty' },
    { code: 14224, name: 'unassigned', expect: 'empty' }, { code: 14227, name: 'unassigned', expect: 'empty' }
  ];

  T.test('the page started: spinner stopped once, pages indexed, snippet format enforced', function () {
    T.eq(F.stopped, 1, '14105 count');
    T.eq(F.callsOf(32101).length, 1, '32101 count');
    T.eq(F.callsOf(14101).length, 1, '14101 count');
    T.eq(LE().state.currentName, 'Index');
    T.ok(LE().state.pages.get('Child').doc !== null, 'background page indexed');
    T.ok(LE().state.pages.get('About').doc !== null, 'background page indexed');
    T.deepEq(LE().state.snippets.map(function (s) { return s.name; }), ['Hero']);
    T.ok(F.logs.some(function (l) { return l.level === 19104 && /snippet/.test(l.message); }), 'refused snippet logged');
  });

  T.table('every page code answers what its sender reads', ROWS, function (row) {
    var p = typeof row.params === 'function' ? row.params() : row.params;
    var reply = F.send(row.code, p, row.raw);
    T.eq(typeof reply, 'string', 'reply type');
    T.eq(kind(reply), row.expect);
  });

  T.test('queries answer booleans and never change anything', function () {
    var before = JSON.stringify(LE().history.size()) + LE().state.revision;
    [14209, 14210, 14211, 14212, 14213, 14214, 14215, 14216, 14219, 14220, 14237, 14241].forEach(function (c) {
      var r = JSON.parse(F.send(c));
      var v = r.response !== undefined ? r.response : (r.changes !== undefined ? r.changes : r.selectionParents);
      T.ok(typeof v === 'boolean' || Array.isArray(v), 'code ' + c);
    });
    T.eq(JSON.stringify(LE().history.size()) + LE().state.revision, before);
  });

  T.test('a notice of the program\'s shows over the canvas as the page\'s own; none without a text', function () {
    var notice = document.getElementById('ls-notice');
    T.eq(F.send(14243, { message: 'Pictures cannot be shown: the helper is missing.' }), '{"response":true}');
    T.eq(notice.textContent, 'Pictures cannot be shown: the helper is missing.');
    T.eq(notice.style.display, 'block');
    T.eq(F.send(14243, {}), '{"response":false}');
    T.eq(F.send(14243, { message: 7 }), '{"response":false}');
    T.eq(notice.textContent, 'Pictures cannot be shown: the helper is missing.');
  });

  T.test('a handler that throws gives its safe reply and an error line', function () {
    var Sel = LE().selection;
    var orig = Sel.get;
    Sel.get = function () { throw new Error('injected'); };
    var logs = F.logs.length;
    try {
      T.eq(F.send(14209), '{"response":false}');
      T.eq(F.send(14204), '{"response":""}');
      T.eq(F.send(14241), '{"selectionParents":[]}');
    } finally {
      Sel.get = orig;
    }
    T.ok(F.logs.slice(logs).some(function (l) { return l.level === 19105 && /injected/.test(l.message); }), '19105 logged');
    var S = LE().state;
    var c = S.contribution;
    S.contribution = function () { throw new Error('injected'); };
    try {
      var given = F.writeJson(F.model);
      T.eq(F.send(14201, given, true), given, '14201 echoes the given text');
    } finally {
      S.contribution = c;
    }
    var h = S.hasUnsavedChanges;
    S.hasUnsavedChanges = function () { throw new Error('injected'); };
    try {
      T.eq(F.send(14237), '{"changes":true}', '14237 safe reply');
    } finally {
      S.hasUnsavedChanges = h;
    }
    var orig2 = LE().exporter.pagesAnswer;
    LE().exporter.pagesAnswer = function () { throw new Error('injected'); };
    try {
      var r = JSON.parse(F.send(14225, JSON.parse(given)));
      T.ok(typeof r.error === 'string' && !('pages' in r), 'export error without pages');
    } finally {
      LE().exporter.pagesAnswer = orig2;
    }
  });

  T.test('calls re-entered during the page\'s own dispatch answer strings', function () {
    var replies = [];
    F.onDispatch = function (method) {
      if (method === 32106) {
        [14209, 14237, 14241, 14213].forEach(function (c) { replies.push(F.send(c)); });
        replies.push(F.send(14201, F.writeJson(F.model), true));
      }
    };
    try {
      LE().pages.open('Index');
    } finally {
      F.onDispatch = null;
    }
    T.eq(replies.length, 5);
    replies.forEach(function (r) { T.eq(typeof r, 'string'); T.ok(r.length > 0, 'non-empty'); });
    T.eq(LE().state.currentName, 'Index');
  });

  T.test('a long params text handed over beside its envelope reads as the envelope\'s params', function () {
    var given = F.writeJson(F.model);
    var pagesOf = function (text) { return JSON.stringify((JSON.parse(text).pages || []).map(function (p) { return p.name; })); };
    var rows = [
      { name: 'model apart', text: '{"method":14201}\n', apart: given, pages: pagesOf(given) },
      { name: 'the envelope\'s own params win', text: F.envelope(14201, '{"pages":[]}', true), apart: given, pages: '[]' }
    ];
    rows.forEach(function (row) {
      T.eq(pagesOf(window.messageReceiver(row.text, row.apart)), row.pages, row.name);
    });
    T.eq(window.messageReceiver('{"method":14209}\n', 'ignored'), F.send(14209), 'a query without params');
  });

  T.test('malformed messages: not JSON, no method, unknown code, bad params', function () {
    T.eq(window.messageReceiver('not json'), '');
    T.eq(window.messageReceiver('{"params":"x"}'), '');
    T.eq(window.messageReceiver('{"method":99999}\n'), '');
    T.eq(F.send(14229, 'not json', true), '');
    T.eq(F.send(14229, { pageName: 'No such page', pagePath: 'layout/x.html' }), '');
    T.eq(LE().state.currentName, 'Index', 'current page kept');
    T.eq(F.send(14201, 'not a model', true), 'not a model');
    T.eq(F.send(14201, '[1,2]', true), '[1,2]');
    T.eq(F.send(14240, { panelName: 'nothing' }), '');
  });

  T.test('every sent message is in the page\'s own table', function () {
    var allowed = new Set(LE().bus.ALLOWED.map(function (a) { return a[0] + '/' + a[1]; }));
    F.calls.forEach(function (c) {
      T.ok(allowed.has(c.controller + '/' + c.method) || (c.controller === 14000 && c.method === 14106) ||
        (c.controller === 32000 && c.method === 32100), 'sent ' + c.controller + '/' + c.method);
    });
  });
})();
