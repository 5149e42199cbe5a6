/* Export answers for both layouts: clean pages (no editor part left, the
 * user's own head links and scripts kept), gridCss, elementsCss, folders
 * inside the layout folder, and the framework style sheets. */
(function () {
  'use strict';
  var F = window.FakeProgram;
  var HEAD = '<link rel="stylesheet" href="css/own.css"><script src="js/own.js"></script>';
  var BODY = '<div class="qs-container"><div class="qs-row"><div class="qs-col qs-span-12"><p>x</p></div></div></div><script>console.log(1)</script>';
  var files = {};
  files[F.working + '/editor/layout/framework/quernstone/css/essentials.css'] = '/*! essentials */\nbody {\n  margin: 0;\n}\n';
  files[F.working + '/editor/layout/framework/quernstone/css/forms.css'] = '/* forms */\n@font-face { font-family: "Q"; src: url("../../../styles/fonts/DejaVuSans.ttf"); }\ninput , select { color : red ; }\n';
  F.configure({
    model: Fx.model({
      frameworkComponents: ['forms', 'essentials', 'nonsense'],
      wireframe_file: 'dark.wvw', wireframe_csspath: 'styles/wireframe-theme/dark.min.css', wireframe_cssfullpath: 'styles/wireframe-theme/dark.css',
      elementsCss: '.own { color: blue; }',
      pages: [
        { name: 'Index', html: Fx.doc('Index', BODY, HEAD), headerContent: '<meta name="k" content="v">',
          pages: [{ name: 'Child', html: '<p>bare child</p>', headerContent: '' }] }
      ]
    }),
    files: files
  });
  var LE = function () { return window.LoomsteadEditor; };
  var request = Fx.exportRequest;

  var EXPECTED = {
    modular: '<!DOCTYPE html>\n<html><head><meta charset="utf-8"><link rel="stylesheet" href="styles/framework/quernstone.css">' +
      '<link rel="stylesheet" href="styles/wireframe-theme/dark.css"><title>Index</title>' + HEAD + '</head><body>' + BODY + '</body></html>',
    flat: '<!DOCTYPE html>\n<html><head><meta charset="utf-8"><link rel="stylesheet" href="css/quernstone.css">' +
      '<link rel="stylesheet" href="css/wireframe-theme.css"><link rel="stylesheet" href="css/main.css"><title>Index</title>' + HEAD +
      '</head><body>' + BODY + '</body></html>',
    childFlat: '<html><head><meta charset="utf-8"><link rel="stylesheet" href="css/quernstone.css"><link rel="stylesheet" href="css/wireframe-theme.css">' +
      '<link rel="stylesheet" href="css/main.css"><title>Child</title></head><body><p>bare child</p></body></html>'
  };

  T.table('14225 pages per layout', [
    { name: 'modular', flat: false, page: EXPECTED.modular },
    { name: 'flat', flat: true, page: EXPECTED.flat, child: EXPECTED.childFlat },
    { name: 'preview', flat: false, preview: true, page: EXPECTED.modular }
  ], function (row) {
    var a = JSON.parse(F.send(14225, request(row.flat, row.preview === undefined ? false : row.preview)));
    T.eq(a.pages.length, 1);
    T.eq(a.pages[0].name, 'Index');
    T.eq(a.pages[0].headerContent, '<meta name="k" content="v">');
    T.eq(a.pages[0].html, row.page);
    T.eq(a.pages[0].pages.length, 1);
    T.eq(a.pages[0].pages[0].name, 'Child');
    if (row.child) {
      T.eq(a.pages[0].pages[0].html, row.child);
    }
    T.eq(a.elementsCss, '.own { color: blue; }');
    T.ok(a.gridCss.indexOf('.qs-span-12 { width: 100%; }') > 0, 'gridCss');
  });

  // A page keeps the html of the page it was made from: a page from the
  // Blank layout renamed "Menu" used to export <title>Blank</title>, a copy
  // of Index renamed "Contact" <title>Index</title>.
  T.table('14225: each exported and previewed page carries its current name as its title', [
    { name: 'renamed page', page: 'Menu', html: Fx.doc('Blank', '<p>m</p>'), titles: ['Menu'] },
    { name: 'renamed copy, previewed', page: 'Contact', html: Fx.doc('Index', '<p>c</p>'), preview: true, titles: ['Contact'] },
    { name: 'page without a title', page: 'Bare', html: '<p>b</p>', titles: ['Bare'] },
    { name: 'name with an ampersand', page: 'Fish & Chips', html: Fx.doc('Blank', '<p>f</p>'), titles: ['Fish &amp; Chips'] },
    { name: 'two titles in the page', page: 'Two', html: Fx.doc('Blank', '<p>t</p>', '<title>Old</title>'), titles: ['Two', 'Old'] },
    { name: 'the user\'s title in the head text stays the only one', page: 'Own', html: Fx.doc('Blank', '<p>o</p>'),
      header: '<meta name="k" content="v">\n<title>My own title</title>', titles: [] },
    { name: 'the user\'s title is left out of a preview with the head text', page: 'Own', html: Fx.doc('Blank', '<p>o</p>'),
      header: '<title>My own title</title>', preview: true, titles: ['Own'] },
    { name: 'the word title inside a value of the head text', page: 'Word', html: Fx.doc('Blank', '<p>w</p>'),
      header: '<meta name="description" content="<title> in words">', titles: ['Word'] }
  ], function (row) {
    var r = request(false, !!row.preview);
    r.pages = [{ name: row.page, headerContent: row.header || '', html: row.html, pages: [] }];
    var a = JSON.parse(F.send(14225, r));
    var titles = [];
    a.pages[0].html.replace(/<title>([^<]*)<\/title>/g, function (all, t) { titles.push(t); return all; });
    T.deepEq(titles, row.titles, a.pages[0].html);
    T.eq(a.pages[0].headerContent, row.header || '', 'the head text goes to the program as it was');
  });

  T.test('an edited page is exported clean: no editor attribute, class or placeholder', function () {
    var doc = LE().state.currentPage().doc;
    var p = doc.querySelector('p');
    LE().selection.set(p);
    LE().commands.setAttribute(p, 'data-ls-note', 'x');
    LE().commands.setAttribute(p, 'class', 'ls-selected own');
    doc.body.appendChild(doc.createElement('iframe'));
    var a = JSON.parse(F.send(14225, request(false, false)));
    var html = a.pages[0].html;
    T.ok(html.indexOf('data-ls') < 0 && html.indexOf('ls-') < 0, html);
    T.ok(html.indexOf('<p class="own">x</p>') > 0, html);
    T.ok(html.indexOf('ls-inert-embed') < 0 && html.indexOf('<iframe></iframe>') > 0, 'the page\'s own frame kept as it was');
    LE().history.undo();
    LE().history.undo();
  });

  // Editor parts in every form a page can carry them, and what the export
  // leaves of each; a body the editor never touched comes out as it went in.
  var PARTS = [
    { name: 'nothing of the editor', body: '<div class="qs-row"><p class="lead">x</p></div>', clean: '<div class="qs-row"><p class="lead">x</p></div>' },
    { name: 'managed element', body: '<p>a</p><div data-ls-managed="1"><span>o</span></div>', clean: '<p>a</p>' },
    { name: 'editor attribute', body: '<p data-ls-id="7" title="t">a</p>', clean: '<p title="t">a</p>' },
    { name: 'editor attribute in capitals', body: '<p DATA-LS-ID="7" Data-Ls-Note="n">a</p>', clean: '<p>a</p>' },
    { name: 'only editor classes', body: '<p class="ls-selected">a</p><p class=" ls-a ">b</p>', clean: '<p>a</p><p>b</p>' },
    { name: 'editor class among own ones', body: '<p class="own ls-hover x">a</p>', clean: '<p class="own x">a</p>' },
    { name: 'editor classes after other blanks', body: '<p class="o&#9;ls-a">a</p><p class="o&#10;ls-b">b</p><p class="o&#12;ls-c">c</p>' +
      '<p class="o&#13;ls-d">d</p><p class="o\nls-e">e</p><p class="o&#9;ls-f&#10;ls-g">f</p>',
      clean: '<p class="o">a</p><p class="o">b</p><p class="o">c</p><p class="o">d</p><p class="o">e</p><p class="o">f</p>' },
    { name: 'editor class written with a character reference', body: '<p class="&#108;s-x own">a</p>', clean: '<p class="own">a</p>' },
    { name: 'look-alike classes stay', body: '<p class="xls-a LS-b ls">a</p><p class="">e</p>', clean: '<p class="xls-a LS-b ls">a</p><p class="">e</p>' },
    { name: 'editor name only inside a value', body: '<p data-x="data-ls-y" title="ls-z">a</p>', clean: '<p data-x="data-ls-y" title="ls-z">a</p>' },
    { name: 'svg with an editor class', body: '<svg><g class="ls-a b" data-ls-k="1"></g></svg>', clean: '<svg><g class="b"></g></svg>' }
  ];

  T.table('14225 strips editor parts in every form', PARTS, function (row) {
    var r = request(false, false);
    r.pages = [{ name: 'P', headerContent: '', html: Fx.doc('P', row.body), pages: [] }];
    var a = JSON.parse(F.send(14225, r));
    T.eq(a.pages[0].html, '<!DOCTYPE html>\n<html><head><meta charset="utf-8"><link rel="stylesheet" href="styles/framework/quernstone.css">' +
      '<link rel="stylesheet" href="styles/wireframe-theme/dark.css"><title>P</title></head><body>' + row.clean + '</body></html>');
  });

  // The children are bare fragments, so their documents are in quirks mode.
  T.test('14225 for many pages answers each page exactly, in order, children included', function () {
    var r = request(true, false);
    var want = [];
    r.pages = [];
    for (var i = 0; i < 60; i++) {
      var part = PARTS[i % PARTS.length];
      var name = 'Page ' + i;
      var child = i % 7 === 0 ? [{ name: name + ' child', headerContent: 'h' + i, html: '<p class="ls-x">c' + i + '</p><p class="LS-y">d</p>' }] : [];
      r.pages.push({ name: name, headerContent: 'h' + i, html: Fx.doc(name, part.body), pages: child });
      want.push({ name: name, headerContent: 'h' + i,
        html: '<!DOCTYPE html>\n<html><head><meta charset="utf-8"><link rel="stylesheet" href="css/quernstone.css"><link rel="stylesheet" href="css/wireframe-theme.css">' +
          '<link rel="stylesheet" href="css/main.css"><title>' + name + '</title></head><body>' + part.clean + '</body></html>',
        pages: child.map(function (c) {
          return { name: c.name, headerContent: c.headerContent,
            html: '<html><head><meta charset="utf-8"><link rel="stylesheet" href="css/quernstone.css"><link rel="stylesheet" href="css/wireframe-theme.css">' +
              '<link rel="stylesheet" href="css/main.css"><title>' + c.name + '</title></head><body><p>c' + i + '</p><p class="LS-y">d</p></body></html>' };
        }) });
    }
    var text = F.send(14225, r);
    var a = JSON.parse(text);
    T.eq(text, JSON.stringify({ gridCss: a.gridCss, elementsCss: '.own { color: blue; }', pages: want }));
  });

  T.table('14234 folders', [
    { name: 'modular', flat: false, want: { path: 'styles/', css: { framework: { folder: 'framework/' }, wireframe: { folder: '', files: [], minfiles: [] } } } },
    { name: 'flat', flat: true, want: { path: '', css: { framework: { folder: 'framework/' }, wireframe: { folder: 'styles/wireframe-theme/', files: [], minfiles: [] } },
      js: { framework: { folder: 'framework/quernstone/js/' } } } }
  ], function (row) {
    var a = JSON.parse(F.send(14234, request(row.flat, false)));
    T.deepEq(a, row.want);
    var pff = a.path + a.css.framework.folder;
    T.ok(pff.length > 0 && pff.indexOf('..') < 0 && pff.charAt(0) !== '/', 'P + FF inside the export folder');
  });

  T.test('14236: the chosen components in fixed order, and minified', function () {
    F.send(14234, request(false, false));
    var a = JSON.parse(F.send(14236, '', true));
    T.eq(a.stylesheet, files[F.working + '/editor/layout/framework/quernstone/css/essentials.css'] + '\n' +
      files[F.working + '/editor/layout/framework/quernstone/css/forms.css']);
    T.eq(a.stylesheet_min, '/*! essentials */\nbody{margin:0}@font-face{font-family:"Q";src:url("../../../styles/fonts/DejaVuSans.ttf")}input,select{color:red}');
  });

  T.test('14236 with a missing component file answers an error and no style sheet', function () {
    var key = F.working + '/editor/layout/framework/quernstone/css/forms.css';
    var keep = F.files[key];
    delete F.files[key];
    var a = JSON.parse(F.send(14236, '', true));
    F.files[key] = keep;
    T.ok(typeof a.error === 'string' && !('stylesheet' in a));
  });

  T.test('14225 with a request that has no pages array answers an error, never a partial list', function () {
    var r = request(false, false);
    r.pages = {};
    var a = JSON.parse(F.send(14225, r));
    T.ok(typeof a.error === 'string' && !('pages' in a));
    T.ok(typeof JSON.parse(F.send(14225, 'not json', true)).error === 'string');
  });

  T.test('Bootstrap 2 export: framework scripts, images folder, image paths for the modular layout', function () {
    var s = LE().grid.readSettings({ framework: 'bootstrap2' });
    var page = LE().exporter.cleanPage('<p>x</p>', { flatLayout: true, settings: s, wireframeFull: '' });
    T.ok(page.indexOf('<script src="js/jquery.min.js"></script><script src="js/bootstrap-transition.js"></script>') > 0, page);
    var mod = LE().exporter.cleanPage('<p>x</p>', { flatLayout: false, settings: s, wireframeFull: '' });
    T.ok(mod.indexOf('<script src="framework/bootstrap2/js/jquery.min.js"></script>') > 0, mod);
    T.deepEq(LE().exporter.settingsAnswer({ flat_structure: true }, s, true).img, { framework: { folder: 'framework/bootstrap2/img/' } });
    var css = '.icon { background-image: url("../img/glyphicons-halflings.png"); }';
    T.eq(LE().exporter.stylesheetsAnswer([css], s, false).stylesheet, '.icon { background-image: url("../../framework/bootstrap2/img/glyphicons-halflings.png"); }');
    T.eq(LE().exporter.stylesheetsAnswer([css], s, true).stylesheet, css);
  });

  T.test('an unsafe wireframe path is not linked', function () {
    var r = request(false, false);
    r.wireframe_cssfullpath = '../../etc/x.css';
    var a = JSON.parse(F.send(14225, r));
    T.ok(a.pages[0].html.indexOf('etc/x.css') < 0);
  });
})();
