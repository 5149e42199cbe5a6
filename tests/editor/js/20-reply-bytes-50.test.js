/* The replies that hand over a 50-page project keep every byte, and the
 * merge writes what the page contributes into a model text in any form
 * JSON allows, every other byte as given. */
(function () {
  'use strict';
  Fx.replySuite(50, {
    unchanged: '33810:5b338002e1066bf3', modular: '44719:d3174154af24f9af', flat: '45434:fa2b6f269adb19b5',
    preview: '44981:200a15380c0a3bd2', merged: '40200:535178c202ea3990'
  });

  var LE = function () { return window.LoomsteadEditor; };
  var PAGE = { pages: new Map([['Index', '<p>new</p>']]), editorData: {} };
  var GRID = { pages: new Map(), grid: { breakpoints: [600], max_columns: 12, gutter: 16 }, gridCss: 'g',
    editorData: { usedFonts: { Serif: ['.a'] } } };
  T.table('the merge writes into the given text and keeps its other bytes', [
    { name: 'numbers as the program writes them', c: PAGE,
      given: '{"gutter":16.0,"max_columns":12.0,"pages":[{"headerContent":"","html":"<p>old</p>","name":"Index","pages":[]}],"position":[0],"z":0.10000000000000001}\n',
      want: '{"gutter":16.0,"max_columns":12.0,"pages":[{"headerContent":"","html":"<p>new</p>","name":"Index","pages":[]}],"position":[0],"z":0.10000000000000001}\n' },
    { name: 'a page without html gets it last', c: PAGE,
      given: '{"pages":[{"name":"Index"}]}\n', want: '{"pages":[{"name":"Index","html":"<p>new</p>"}]}\n' },
    { name: 'members the model lacks come last', c: GRID, given: '{"gutter":16,"pages":[]}\n',
      want: '{"gutter":16,"pages":[],"breakpoints":["600"],"max_columns":12,"gridCss":"g","usedFonts":{"Serif":[".a"]}}\n' },
    { name: 'white space between tokens', c: PAGE, given: '{ "pages": [ {"name": "Index", "html": "x"} ] }\n',
      want: '{ "pages": [ {"name": "Index", "html": "<p>new</p>"} ] }\n' },
    { name: 'a key given twice: the parse decides, as JSON.stringify writes it', c: PAGE, given: '{"pages":[{"name":"Index","html":"a","html":"b"}]}\n',
      want: '{"pages":[{"name":"Index","html":"<p>new</p>"}]}\n' },
    { name: 'escapes written otherwise', c: PAGE, given: '{"pages":[{"html":"x","name":"Index"}],"s":"\\u00e9\\/"}\n',
      want: '{"pages":[{"html":"<p>new</p>","name":"Index"}],"s":"\\u00e9\\/"}\n' },
    { name: 'index keys where they stand', c: PAGE, given: '{"o":{"b":1,"2":2},"pages":[{"html":"x","name":"Index"}]}\n',
      want: '{"o":{"b":1,"2":2},"pages":[{"html":"<p>new</p>","name":"Index"}]}\n' },
    { name: 'quotes, backslashes and a page\'s form inside other values', c: PAGE,
      given: JSON.stringify({ pages: [{ html: 'a\\"},{"name":"Index","html":"q"}\\', name: 'Home' },
        { html: 'x', name: 'Index' }], s: '{"name":"Index"' }) + '\n',
      want: JSON.stringify({ pages: [{ html: 'a\\"},{"name":"Index","html":"q"}\\', name: 'Home' },
        { html: '<p>new</p>', name: 'Index' }], s: '{"name":"Index"' }) + '\n' },
    { name: 'a damaged text: answered as given', c: PAGE, given: '{"pages":[{"html":"x","name":"Index"}]', problem: true,
      want: '{"pages":[{"html":"x","name":"Index"}]' },
    { name: 'the first page of a name in document order', c: PAGE,
      given: '{"pages":[{"html":"x","name":"Home","pages":[{"html":"y","name":"Index"}]},{"html":"z","name":"Index"}]}\n',
      want: '{"pages":[{"html":"x","name":"Home","pages":[{"html":"<p>new</p>","name":"Index"}]},{"html":"z","name":"Index"}]}\n' }
  ], function (row) {
    var m = LE().project.merge(row.given, row.c);
    T.eq(m.text, row.want);
    T.eq(m.changed, !row.problem);
    T.eq(!!m.problem, !!row.problem);
  });

  // Whatever the form of the given text, the answer reads as the given
  // model with the page's contribution, by this engine's JSON.parse.
  T.table('the merged text reads as the model with the contribution', [
    { name: 'index keys at the top', given: '{"b":1,"pages":[{"html":"x","name":"Index"}],"7":[],"01":2}' },
    { name: '"__proto__" as a member', given: '{"__proto__":{"a":[1]},"pages":[{"html":"x","name":"Index"}]}' },
    { name: 'arrays of every kind', given: '{"a":[null,[1,[2]],{"x":[]},"s",true,-0,1e400],"e":[],"pages":[{"html":"x","name":"Index"},7,null]}' },
    { name: 'surrogates alone and in pairs', given: '{"pages":[{"html":"x","name":"Index"},{"html":"\\ud800\\udc00\\udfff","name":"P"}],"s":"\\ud83d"}' },
    { name: 'no pages array', given: '{"pages":{"html":"x","name":"Index"},"z":[1]}', c: GRID }
  ], function (row) {
    var c = row.c || PAGE;
    var model = JSON.parse(row.given);
    (Array.isArray(model.pages) ? model.pages : []).forEach(function (p) {
      if (p && p.name === 'Index') {
        p.html = '<p>new</p>';
      }
    });
    if (c === GRID) {
      model.breakpoints = ['600'];
      model.max_columns = 12;
      model.gutter = 16;
      model.gridCss = 'g';
      model.usedFonts = { Serif: ['.a'] };
    }
    var m = LE().project.merge(row.given, c);
    T.eq(JSON.stringify(JSON.parse(m.text)), JSON.stringify(model));
  });
})();
