/* The html codec: page html to tree and back. An edited page keeps every
 * part the editor does not understand; the grid is read from the classes
 * alone; the second round trip changes nothing. */
(function () {
  'use strict';
  var F = window.FakeProgram;
  F.configure({ model: Fx.model() });
  var LE = function () { return window.LoomsteadEditor; };

  var ROWS = [
    { name: 'comments and entities', html: Fx.doc('C', '<!-- keep me --><p>a &amp; b &lt;c&gt; &nbsp;&copy;</p>'),
      keep: ['<!-- keep me -->', 'a &amp; b &lt;c&gt; &nbsp;\u00a9'] },
    { name: 'scripts in head and body', html: Fx.doc('S', '<p>x</p><script>var a = "</p>" < 3;</script>', '<script src="js/app.js"></script>'),
      keep: ['<script src="js/app.js"></script>', '<script>var a = "</p>" < 3;</script>'] },
    { name: 'svg', html: Fx.doc('V', '<svg viewBox="0 0 10 10"><circle cx="5" cy="5" r="4"></circle></svg>'),
      keep: ['<svg viewBox="0 0 10 10"><circle cx="5" cy="5" r="4"></circle></svg>'] },
    { name: 'unknown tags', html: Fx.doc('U', '<my-widget data-x="1"><x-part>t</x-part></my-widget>'),
      keep: ['<my-widget data-x="1"><x-part>t</x-part></my-widget>'] },
    { name: 'bootstrap 2 classes', html: Fx.doc('B', '<div class="container"><div class="row"><div class="span3 offset1 extra">a</div></div></div>'),
      keep: ['class="span3 offset1 extra"'] },
    { name: 'no editor attributes at all', html: '<html><body><h1>Plain</h1></body></html>', keep: ['<h1>Plain</h1>'] },
    { name: 'a bare fragment', html: '<p>just a paragraph</p>', keep: ['<body><p>just a paragraph</p></body>'] },
    { name: 'empty', html: '', keep: ['<body></body>'] },
    { name: 'non-ASCII, quotes, backslashes, U+2028', html: Fx.doc('N', '<p title="a &quot;q&quot; \\ b">\u00e9\u4e2d\u2028x</p>'),
      keep: ['\u00e9\u4e2d\u2028x', 'title="a &quot;q&quot; \\ b"'] }
  ];

  T.table('round trip keeps what the editor does not understand', ROWS, function (row) {
    var H = LE().html;
    var once = H.serialize(H.parse(row.html));
    var twice = H.serialize(H.parse(once));
    T.eq(twice, once, 'stable after one round trip');
    row.keep.forEach(function (k) { T.ok(once.indexOf(k) >= 0, 'kept: ' + k + ' in ' + once); });
  });

  T.table('grid read from classes', [
    { name: 'quernstone', fw: 'quernstone', cls: 'qs-col qs-span-3 qs-offset-1 qs-push-2 qs-600-span-12 qs-600-hide qs-400-show',
      want: { base: { span: 3, offset: 1, push: 2, pull: 0, hidden: false }, bp: { 400: { hidden: false }, 600: { span: 12, hidden: true } } } },
    { name: 'bootstrap 2', fw: 'bootstrap2', cls: 'span6 offset3 qs-979-span-12',
      want: { base: { span: 6, offset: 3, push: 0, pull: 0, hidden: false }, bp: { 979: { span: 12 } } } }
  ], function (row) {
    var doc = LE().html.parse('<div class="' + (row.fw === 'bootstrap2' ? 'row' : 'qs-row') + '"><div class="' + row.cls + '"></div></div>');
    var el = doc.body.firstChild.firstChild;
    var s = LE().grid.readSettings({ framework: row.fw });
    T.eq(LE().grid.kindOf(el, row.fw), 'column');
    var v = LE().grid.readColumn(el, s);
    T.deepEq(v, row.want);
    T.eq(LE().grid.columnClassText(el, v, s).split(' ').sort().join(' '), row.cls.split(' ').sort().join(' '), 'written back');
  });

  T.table('bad grid settings are replaced for the canvas and logged', [
    { name: 'breakpoints', m: { breakpoints: ['600', '600', '-3', 'x', '1.5', '320', 768] }, want: { breakpoints: [320, 600, 768] } },
    { name: 'max_columns 0', m: { max_columns: 0 }, want: { maxColumns: 12 } },
    { name: 'max_columns 25', m: { max_columns: 25 }, want: { maxColumns: 12 } },
    { name: 'max_columns 7.5', m: { max_columns: 7.5 }, want: { maxColumns: 12 } },
    { name: 'max_columns text', m: { max_columns: '16' }, want: { maxColumns: 12 } },
    { name: 'negative gutter', m: { gutter: -4 }, want: { gutter: 16 } },
    { name: 'unknown framework', m: { framework: 'Bootstrap2' }, want: { framework: 'quernstone' } },
    { name: 'breakpoints not an array', m: { breakpoints: '600' }, want: { breakpoints: [] } }
  ], function (row) {
    var s = LE().grid.readSettings(row.m);
    Object.keys(row.want).forEach(function (k) { T.deepEq(s[k], row.want[k], k); });
    if (row.name !== 'unknown framework' || true) {
      T.ok(s.problems.length > 0 || row.name === 'ok', 'problem listed');
    }
  });

  T.test('a model with members of the wrong type starts and keeps them', function () {
    var r = JSON.parse(F.send(14201, F.writeJson({ pages: 'nope', max_columns: 'x', futureThing: 1 }), true));
    T.eq(r.pages, 'nope');
    T.eq(r.futureThing, 1);
  });

  T.table('snippet format', [
    { name: 'ok', text: '<!-- loomstead-snippet\nname: Card\ngroup: Cards\n-->\n<div class="card">x</div>', want: ['Card', 'Cards'] },
    { name: 'CRLF and BOM', text: '\ufeff<!-- loomstead-snippet\r\nname: B\r\n-->\r\n<p>b</p>', want: ['B', 'Snippets'] },
    { name: 'no header', text: '<div>x</div>', want: null },
    { name: 'no name', text: '<!-- loomstead-snippet\ngroup: G\n-->\n<p>x</p>', want: null },
    { name: 'no html', text: '<!-- loomstead-snippet\nname: E\n-->\n  ', want: null },
    { name: 'not text', text: 12, want: null }
  ], function (row) {
    var s = LE().snippets.parse(row.text);
    T.deepEq(s ? [s.name, s.group] : null, row.want);
  });
})();
