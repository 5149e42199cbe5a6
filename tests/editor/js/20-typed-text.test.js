/* Text typed and not yet taken in (an open text edit, a property field)
 * reaches the program: the page takes it in before it answers whether it
 * holds changes (14201 without the model, 14237) and before it hands the
 * model over (14201 with it). Typing once reached the canvas only: Save
 * wrote the file without it and Exit did not ask. */
(function () {
  'use strict';
  var F = window.FakeProgram;
  F.configure({
    model: Fx.model({ breakpoints: ['600'], elementsCss: '.card { padding: 4px; }',
      pages: [Fx.page('Index', '<div class="qs-container">' + Fx.qsRow([6, 6]) + '</div><p class="card">text</p>' +
        '<a href="https://example.org/">link</a><img src="images/a.png" alt="">')] })
  });
  var LE = function () { return window.LoomsteadEditor; };
  function q(sel) {
    return LE().state.currentPage().doc.querySelector(sel);
  }
  function given() {
    return F.writeJson(F.model);
  }
  // The program's side of a save: the model trip, the answer stored (10101),
  // the file written (14238).
  function save() {
    var r = F.send(14201, given(), true);
    F.dispatch(JSON.stringify({ controller: 10000, method: 10101, params: JSON.parse(r) }));
    F.send(14238);
    return JSON.parse(r);
  }
  // A text edit of the paragraph with text typed into it, as the engine
  // leaves it: the canvas copy changed, the tree not yet.
  function typeIntoParagraph(text) {
    LE().selection.set(q('p.card'));
    F.send(14208);
    T.ok(LE().textEdit.isEditing(), 'the edit is open');
    var el = LE().textEdit.element();
    el.appendChild(el.ownerDocument.createTextNode(text));
    return el;
  }

  // The three ways the program learns what the page holds, with an open
  // edit: each takes the typing in, and the edit goes on.
  T.table('typing in an open text edit reaches the program', [
    { name: '14201 without the model', ask: function () { return JSON.parse(F.send(14201)).changes; } },
    { name: '14237', ask: function () { return JSON.parse(F.send(14237)).changes; } },
    { name: '14201 with the model', ask: function (typed) { return save().pages[0].html.indexOf(typed) > 0; } }
  ], function (row) {
    save();
    T.eq(JSON.parse(F.send(14237)).changes, false, 'nothing to save before the typing');
    var typed = ' typed ' + row.name;
    var el = typeIntoParagraph(typed);
    T.eq(row.ask(typed), true, 'the answer tells of the typing');
    T.ok(q('p.card').textContent.indexOf(typed) > 0, 'the tree holds the typing');
    T.ok(LE().textEdit.isEditing() && LE().textEdit.element() === el, 'the edit goes on');
    T.eq(el.textContent, q('p.card').textContent, 'the canvas shows what the tree holds');
    T.ok(save().pages[0].html.indexOf(typed) > 0, 'the next save writes the typing');
    T.eq(JSON.parse(F.send(14237)).changes, false, 'saved');
    el.appendChild(el.ownerDocument.createTextNode(' more'));
    T.eq(JSON.parse(F.send(14237)).changes, true, 'typing after the save is a change again');
    LE().textEdit.end();
    T.ok(save().pages[0].html.indexOf(typed + ' more') > 0, 'the rest of the typing when the edit ends');
    T.eq(JSON.parse(F.send(14237)).changes, false);
  });

  T.test('typing taken in is undone as an edit; the end of the edit adds only what came after', function () {
    save();
    var before = q('p.card').innerHTML;
    var el = typeIntoParagraph(' one');
    F.send(14237);
    el.appendChild(el.ownerDocument.createTextNode(' two'));
    LE().textEdit.end();
    T.eq(q('p.card').innerHTML, before + ' one two');
    F.send(14217);
    T.eq(q('p.card').innerHTML, before + ' one', 'the typing after the save');
    F.send(14217);
    T.eq(q('p.card').innerHTML, before, 'the typing before the save');
    T.eq(save().pages[0].html.indexOf(' one'), -1, 'the undo reaches the file');
  });

  T.test('typing that cannot be taken in while a long operation runs still counts as a change', function () {
    save();
    var el = typeIntoParagraph(' busy');
    LE().state.busy += 1;
    try {
      T.eq(JSON.parse(F.send(14237)).changes, true, '14237');
      T.eq(JSON.parse(F.send(14201)).changes, true, '14201');
      T.eq(q('p.card').textContent.indexOf(' busy'), -1, 'not taken in meanwhile');
    } finally {
      LE().state.busy -= 1;
    }
    T.eq(el.textContent.indexOf(' busy') > 0, true, 'still in the edit');
    T.ok(save().pages[0].html.indexOf(' busy') > 0, 'taken in once the operation ended');
    LE().textEdit.end();
  });

  // Every field of the panels that holds typed text before it is taken in:
  // the program's question takes it in (or, for a field that waits for its
  // button, leaves it in the field, also after the panel is drawn again).
  function typeInto(selector, text) {
    var el = document.querySelector(selector);
    T.ok(el !== null, 'field ' + selector);
    el.focus();
    T.eq(document.activeElement, el, 'the field has the focus');
    el.value = text;
    el.dispatchEvent(new Event('input'));
    return el;
  }
  T.table('typing in a panel field, then the program asks', [
    { name: 'Columns', panel: 'layout', field: '#ls-columns', text: '10',
      check: function (m) { return m.max_columns === 10; } },
    { name: 'Gutter', panel: 'layout', field: '#ls-gutter', text: '24',
      check: function (m) { return m.gutter === 24; } },
    { name: 'a breakpoint', panel: 'layout', field: 'input[data-bp="600"]', text: '640',
      check: function (m) { return JSON.stringify(m.breakpoints) === '["640"]'; } },
    { name: 'Add breakpoint (waits for its button)', panel: 'layout', field: '#ls-add-bp', text: '900', stays: true },
    { name: 'column span', panel: 'properties', select: '.qs-col', field: '[data-prop="span"]', text: '4',
      check: function (m) { return m.pages[0].html.indexOf('qs-col qs-span-4') > 0; } },
    { name: 'column offset', panel: 'properties', select: '.qs-col', field: '[data-prop="offset"]', text: '1',
      check: function (m) { return m.pages[0].html.indexOf('qs-offset-1') > 0; } },
    { name: 'classes', panel: 'properties', select: 'p.card', field: '[data-attr="class"]', text: 'card lead',
      check: function (m) { return m.pages[0].html.indexOf('class="card lead"') > 0; } },
    { name: 'id', panel: 'properties', select: 'p.card', field: '[data-attr="id"]', text: 'intro',
      check: function (m) { return m.pages[0].html.indexOf('id="intro"') > 0; } },
    { name: 'title', panel: 'properties', select: 'p.card', field: '[data-attr="title"]', text: 'A title',
      check: function (m) { return m.pages[0].html.indexOf('title="A title"') > 0; } },
    { name: 'link address', panel: 'properties', select: 'a', field: '[data-attr="href"]', text: 'https://example.com/',
      check: function (m) { return m.pages[0].html.indexOf('href="https://example.com/"') > 0; } },
    { name: 'image address', panel: 'properties', select: 'img', field: '[data-attr="src"]', text: 'images/b.png',
      check: function (m) { return m.pages[0].html.indexOf('src="images/b.png"') > 0; } },
    { name: 'alternative text', panel: 'properties', select: 'img', field: '[data-attr="alt"]', text: 'A picture',
      check: function (m) { return m.pages[0].html.indexOf('alt="A picture"') > 0; } },
    { name: 'style', panel: 'properties', select: 'p.card', field: '[data-style="color"]', text: '#123456',
      check: function (m) { return m.elementsCss.indexOf('color: #123456') > 0; } }
  ], function (row) {
    save();
    F.send(14240, { panelName: row.panel });
    if (row.select) {
      LE().selection.set(q(row.select));
    }
    typeInto(row.field, row.text);
    if (row.stays) {
      T.eq(JSON.parse(F.send(14237)).changes, false, 'nothing to save');
      LE().view.renderPanels();
      T.eq(document.querySelector(row.field).value, row.text, 'still in the field after the panel is drawn again');
      return;
    }
    T.eq(JSON.parse(F.send(14237)).changes, true, '14237 takes the field in');
    T.ok(row.check(save()), 'the save writes it');
    T.eq(JSON.parse(F.send(14201)).changes, false, 'taken once');
    document.activeElement.blur();
    T.eq(JSON.parse(F.send(14237)).changes, false, 'the focus leaving the field takes nothing twice');
    T.eq(LE().history.size().undo > 0, true);
  });

  T.test('the link address of the format bar stays in its field while the edit goes on', function () {
    save();
    typeIntoParagraph('');
    var address = typeInto('#ls-link-address', 'https://example.net/');
    F.send(14237);
    save();
    T.ok(LE().textEdit.isEditing(), 'the edit goes on');
    T.ok(getComputedStyle(document.getElementById('ls-format')).display !== 'none' && !address.disabled,
      'the format bar is shown and on');
    T.eq(address.value, 'https://example.net/', 'the address waits for Link');
    LE().textEdit.end();
  });
})();
