/* 14201 answers the given model with the page's state merged in, and 14237
 * follows the revision rule: changes since the revision answered in the
 * last 14201 that 14238 marked saved. */
(function () {
  'use strict';
  var F = window.FakeProgram;
  // Html the page's own serialiser would write differently (attribute
  // quotes, entities, upper case), so an unedited page must pass untouched.
  var ODD = "<!doctype html><HTML><head><title>Odd</title></head><body><div class='qs-container'><div class=qs-row>" +
    "<div class='qs-col qs-span-12'><P>caf&eacute; &amp; <b>bold</b></P></div></div></div><!-- a comment --></body></HTML>";
  F.configure({
    model: Fx.model({
      pages: [
        Fx.page('Index', '<div class="qs-container">' + Fx.qsRow([6, 6]) + '</div>',
          [{ name: 'Child', html: ODD, headerContent: '<meta name="x" content="y">' }]),
        { name: 'Odd', html: ODD, headerContent: '', pages: [] },
        { name: 'Later', html: ODD, headerContent: '', pages: [] }
      ],
      futureMember: { kept: [1, 2, 3] },
      classAutoCompletes: ['a', 'b'], usedFonts: { Serif: ['.x'] }, inheritanceMap: { k: 1 },
      gridCss: '/* stored grid */', elementsCss: '.stored { color: red; }'
    })
  });
  var LE = function () { return window.LoomsteadEditor; };
  function given() {
    return F.writeJson(F.model);
  }
  function firstColumn() {
    var doc = LE().state.currentPage().doc;
    return doc.querySelector('.qs-col');
  }

  T.test('an unedited project is answered byte for byte', function () {
    var g = given();
    T.eq(F.send(14201, g, true), g);
    T.eq(JSON.parse(F.send(14237)).changes, false);
  });

  // The program's side of a hand-over: 14201 with its model, the answer
  // stored as the model (10101).
  function handOver() {
    var r = F.send(14201, given(), true);
    F.dispatch(JSON.stringify({ controller: 10000, method: 10101, params: JSON.parse(r) }));
    return JSON.parse(r);
  }

  T.test('asked without the model, 14201 tells whether a change was not handed over yet', function () {
    var kept = given();
    T.eq(F.send(14201), '{"changes":false}', 'nothing since the last answer');
    LE().commands.setColumnValue(firstColumn(), 'base', 'span', 2);
    T.eq(F.send(14201), '{"changes":true}', 'an edit');
    T.ok(handOver().pages[0].html.indexOf('qs-span-2') > 0, 'the edit handed over');
    T.eq(F.send(14201), '{"changes":false}', 'handed over');
    F.send(14217);
    T.eq(F.send(14201), '{"changes":true}', 'an undo after the answer');
    // The undo reaches the program: its copy of the edit is replaced.
    T.eq(handOver().pages[0].html, JSON.parse(kept).pages[0].html, 'the undo handed over');
    T.eq(F.send(14201), '{"changes":false}');
    F.model = JSON.parse(kept);
  });

  // An undo or a redo after a save (a hand-over and 14238) reaches the next
  // save: the page that went back to its loaded html, the grid, the styles.
  T.table('an undo and a redo across a hand-over are handed over', [
    { name: 'page', edit: function () { LE().commands.setColumnValue(firstColumn(), 'base', 'span', 7); },
      read: function (m) { return m.pages[0].html.indexOf('qs-span-7') > 0; } },
    { name: 'grid', edit: function () { LE().commands.addBreakpoint(700); },
      read: function (m) { return JSON.stringify(m.breakpoints) === '["700"]'; } },
    { name: 'styles', edit: function () { LE().commands.setStyle('.stored', 'margin', '3px'); },
      read: function (m) { return m.elementsCss.indexOf('margin: 3px') > 0; } }
  ], function (row) {
    var kept = given();
    row.edit();
    T.ok(row.read(handOver()), 'the edit handed over');
    F.send(14238);
    F.send(14217);
    T.eq(JSON.parse(F.send(14237)).changes, true, 'the undo is a change to save');
    var undone = handOver();
    T.ok(!row.read(undone), 'the undo handed over');
    T.eq(undone.pages[0].html, JSON.parse(kept).pages[0].html, 'the page as loaded');
    T.eq(undone.elementsCss, JSON.parse(kept).elementsCss, 'the styles as loaded');
    T.deepEq(undone.breakpoints, JSON.parse(kept).breakpoints, 'the grid as loaded');
    F.send(14238);
    T.eq(JSON.parse(F.send(14237)).changes, false, 'saved');
    F.send(14218);
    T.ok(row.read(handOver()), 'the redo handed over');
    F.send(14238);
    F.send(14217);
    undone = handOver();
    F.send(14238);
    T.ok(!row.read(undone), 'undone again');
    T.eq(undone.pages[0].html, JSON.parse(kept).pages[0].html, 'the page as loaded again');
    F.model = JSON.parse(kept);
  });

  T.test('after an edit: only the edited page changes, everything else as given', function () {
    LE().commands.setColumnValue(firstColumn(), 'base', 'span', 4);
    var g = JSON.parse(given());
    var r = JSON.parse(F.send(14201, given(), true));
    T.ok(r.pages[0].html.indexOf('qs-span-4') > 0, 'edited page written');
    T.eq(r.pages[0].pages[0].html, ODD, 'child page byte for byte');
    T.eq(r.pages[1].html, ODD, 'other page byte for byte');
    T.eq(r.pages[0].pages[0].headerContent, '<meta name="x" content="y">');
    T.deepEq(r.futureMember, { kept: [1, 2, 3] }, 'unknown member kept');
    T.deepEq(r.position, g.position);
    T.eq(r.layout_name, g.layout_name);
    T.eq(r.elementsCss, '.stored { color: red; }', 'elementsCss unchanged by a grid edit');
    T.deepEq(r.inheritanceMap, { k: 1 });
    T.eq(JSON.parse(F.send(14237)).changes, true);
    F.send(14238);
    T.eq(JSON.parse(F.send(14237)).changes, false, 'saved');
  });

  T.test('undo back to the saved revision answers false, redo true', function () {
    LE().commands.setColumnValue(firstColumn(), 'base', 'span', 3);
    T.eq(JSON.parse(F.send(14237)).changes, true);
    F.send(14217);
    T.eq(JSON.parse(F.send(14237)).changes, false, 'undone to saved');
    F.send(14218);
    T.eq(JSON.parse(F.send(14237)).changes, true, 'redone');
    F.send(14217);
  });

  T.test('a failed save (14201 without 14238) keeps the old saved revision', function () {
    LE().commands.setColumnValue(firstColumn(), 'base', 'span', 5);
    F.send(14201, given(), true);          // answered, but the file was never written
    T.eq(JSON.parse(F.send(14237)).changes, true);
    F.send(14217);
    T.eq(JSON.parse(F.send(14237)).changes, false, 'back at the written revision');
    F.send(14218);
  });

  T.test('loading and normalising pages never count as changes', function () {
    F.send(14238);
    F.send(14229, { pageName: 'Odd', pagePath: 'layout/odd.html' });
    F.send(14229, { pageName: 'Index', pagePath: 'layout/index.html' });
    T.eq(JSON.parse(F.send(14237)).changes, false);
  });

  T.test('a renamed page keeps its edits; a removed page is never dropped from the given model', function () {
    F.send(14231, { pageName: 'Odd' });
    var doc = LE().state.currentPage().doc;
    LE().commands.insert(doc.querySelector('.qs-col'), null, [doc.createElement('hr')], 'Insert');
    F.model.pages[1].name = 'Odd renamed';
    F.send(14233, { oldName: 'Odd', newName: 'Odd renamed' });
    var r = JSON.parse(F.send(14201, given(), true));
    T.ok(r.pages[1].html.indexOf('<hr>') > 0, 'renamed page carries its edit');
    F.send(14230, { pageName: 'Later' });
    r = JSON.parse(F.send(14201, given(), true));
    T.eq(r.pages.length, 3, 'the page list comes from the given model');
    T.eq(r.pages[2].html, ODD);
  });

  T.test('a page the page never loaded is kept as given', function () {
    var m = JSON.parse(given());
    m.pages.push({ name: 'New from elsewhere', html: '<p>x</p>', headerContent: '', pages: [] });
    var r = JSON.parse(F.send(14201, F.writeJson(m), true));
    T.eq(r.pages[3].html, '<p>x</p>');
  });

  T.test('grid changes write the grid settings and a fresh gridCss', function () {
    LE().commands.addBreakpoint(600);
    var r = JSON.parse(F.send(14201, given(), true));
    T.deepEq(r.breakpoints, ['600']);
    T.eq(r.max_columns, 12);
    T.ok(r.gridCss.indexOf('@media (max-width: 600px)') > 0, 'gridCss regenerated');
    F.send(14217);
    r = JSON.parse(F.send(14201, given(), true));
    T.deepEq(r.breakpoints, [], 'undone');
  });

  T.test('style changes write elementsCss and keep the editor-data members current', function () {
    F.send(14231, { pageName: 'Index' });
    LE().commands.setStyle('.stored', 'font-family', '"DejaVu Serif", serif');
    var r = JSON.parse(F.send(14201, given(), true));
    T.ok(/\.stored \{ color: red; font-family: "DejaVu Serif", serif; \}/.test(r.elementsCss), r.elementsCss);
    T.deepEq(r.usedFonts, { 'DejaVu Serif': ['.stored'], serif: ['.stored'] });
    T.ok(r.classAutoCompletes.indexOf('stored') >= 0 && r.classAutoCompletes.indexOf('a') >= 0, 'class list kept and extended');
    T.eq(JSON.parse(F.send(14237)).changes, true);
  });

  T.test('a wireframe applied counts as a change until saved', function () {
    F.send(14201, given(), true);
    F.send(14238);
    T.eq(JSON.parse(F.send(14237)).changes, false);
    var m = JSON.parse(given());
    m.wireframe_file = 'dark.wvw';
    m.wireframe_csspath = 'styles/wireframe-theme/dark.min.css';
    m.wireframe_cssfullpath = 'styles/wireframe-theme/dark.css';
    var reply = F.send(14223, F.writeJson(m), true);
    T.eq(JSON.parse(reply).wireframe_file, 'dark.wvw');
    T.eq(JSON.parse(F.send(14237)).changes, true);
    var link = LE().canvas.document().querySelector('link[href="styles/wireframe-theme/dark.css"]');
    T.ok(link !== null, 'theme style sheet in the canvas');
    F.model.wireframe_file = 'dark.wvw';
    F.send(14201, given(), true);
    F.send(14238);
    T.eq(JSON.parse(F.send(14237)).changes, false);
  });
})();
