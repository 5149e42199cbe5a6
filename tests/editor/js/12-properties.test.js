/* The properties panel and the palette, used as a user uses them: grid
 * values per breakpoint, classes with auto-completion, attributes, element
 * styles, images by address or from a file, containers' width mode. */
(function () {
  'use strict';
  var F = window.FakeProgram;
  F.configure({
    model: Fx.model({ breakpoints: ['600'], classAutoCompletes: ['card', 'wide'], elementsCss: '.card { padding: 4px; }',
      pages: [Fx.page('Index', '<div class="qs-container">' + Fx.qsRow([6, 6]) + '</div><p class="card">text</p>')] })
  });
  var LE = function () { return window.LoomsteadEditor; };
  function q(sel) {
    return LE().state.currentPage().doc.querySelector(sel);
  }
  function field(attr, value) {
    var el = document.querySelector('#ls-panel-properties [' + attr + ']');
    T.ok(el !== null, 'field ' + attr);
    if (value !== undefined) {
      if (el.type === 'checkbox') {
        el.checked = value;
      } else {
        el.value = value;
      }
      el.dispatchEvent(new Event('change'));
    }
    return el;
  }
  // A 1 x 1 PNG.
  var PNG = atob('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=');
  function pngBlob(extra) {
    var bytes = new Uint8Array(PNG.length + (extra || 0));
    for (var i = 0; i < PNG.length; i++) {
      bytes[i] = PNG.charCodeAt(i);
    }
    return new Blob([bytes], { type: 'image/png' });
  }

  T.test('column values at the base and at a breakpoint through the panel', function () {
    F.send(14240, { panelName: 'properties' });
    LE().selection.set(q('.qs-col'));
    field('data-prop="span"', '3');
    T.eq(q('.qs-col').getAttribute('class'), 'qs-col qs-span-3');
    document.querySelector('.ls-bp[data-key="600"]').click();
    field('data-prop="span"', '12');
    T.eq(q('.qs-col').getAttribute('class'), 'qs-col qs-span-3 qs-600-span-12');
    T.eq(field('data-prop="span"').value, '12');
    field('data-prop="span"', '99');
    T.eq(q('.qs-col').getAttribute('class'), 'qs-col qs-span-3 qs-600-span-12', 'out of range refused');
    T.eq(document.getElementById('ls-notice').style.display, 'block', 'the user is told');
    var alerts = F.alerts.length;
    field('data-prop="hidden"', true);
    T.eq(q('.qs-col').getAttribute('class'), 'qs-col qs-span-3 qs-600-span-12 qs-600-hide');
    T.eq(F.alerts[alerts].dontShowCode, 'HIDDEN_ALERT');
    document.querySelector('.ls-bp[data-key="base"]').click();
  });

  T.test('classes with auto-completion; grid classes stay out of the field', function () {
    LE().selection.set(q('.qs-col'));
    var input = field('data-attr="class"');
    T.eq(input.value, '');
    var options = Array.prototype.map.call(document.querySelectorAll('#ls-class-list option'), function (o) { return o.value; });
    T.deepEq(options, ['card', 'wide']);
    field('data-attr="class"', 'card wide');
    T.eq(q('.qs-col').getAttribute('class'), 'qs-col qs-span-3 qs-600-span-12 qs-600-hide card wide');
    field('data-attr="class"', 'bad"name');
    T.eq(q('.qs-col').getAttribute('class'), 'qs-col qs-span-3 qs-600-span-12 qs-600-hide card wide', 'refused');
    field('data-attr="class"', 'qs-span-1');
    T.eq(q('.qs-col').getAttribute('class'), 'qs-col qs-span-3 qs-600-span-12 qs-600-hide card wide', 'grid classes refused');
  });

  // What was typed into the Classes field, the classes the element then has,
  // and the notice: a name left out is named with its own reason, and the
  // valid names are kept. "ls-mine good" once lost "good" and blamed the
  // characters.
  T.table('the Classes field keeps the valid names and says why it left others out', [
    { name: 'reserved prefix', typed: 'ls-mine good', classes: 'good',
      notice: 'Left out "ls-mine": names starting with "ls-" are the editor\'s own.' },
    { name: 'grid class', typed: 'qs-span-1 wide', classes: 'wide',
      notice: 'Left out "qs-span-1": grid classes are set by the grid fields.' },
    { name: 'characters', typed: 'bad"name card x', classes: 'card x',
      notice: 'Left out "bad\"name": class names hold letters, digits, "-" and "_" and begin with a letter or "_".' },
    { name: 'every reason at once, nothing valid', typed: '9lives ls-x qs-span-2', classes: 'card',
      notice: 'Left out "9lives": class names hold letters, digits, "-" and "_" and begin with a letter or "_"; ' +
        '"ls-x": names starting with "ls-" are the editor\'s own; "qs-span-2": grid classes are set by the grid fields.' },
    { name: 'valid names only', typed: ' card  wide ', classes: 'card wide', notice: null }
  ], function (row) {
    var p = q('p.card');
    LE().selection.set(p);
    var notice = document.getElementById('ls-notice');
    notice.style.display = 'none';
    field('data-attr="class"', row.typed);
    T.eq(p.getAttribute('class'), row.classes, 'the classes');
    T.eq(field('data-attr="class"').value, row.classes, 'the field shows what was taken');
    if (row.notice === null) {
      T.eq(notice.style.display, 'none', 'no notice');
    } else {
      T.eq(notice.style.display, 'block', 'the user is told');
      T.eq(notice.textContent, row.notice);
    }
    field('data-attr="class"', 'card');
  });

  T.test('element styles become rules in elementsCss; an element without a selector gets an id', function () {
    LE().selection.set(q('.qs-row'));
    field('data-style="color"', '#336699');
    T.eq(q('.qs-row').id, 'el1');
    T.ok(LE().state.elementsCss.indexOf('#el1 { color: #336699; }') >= 0, LE().state.elementsCss);
    LE().selection.set(q('p.card'));
    field('data-style="font-family"', 'Georgia, serif');
    T.ok(LE().state.elementsCss.indexOf('.card { padding: 4px; font-family: Georgia, serif; }') >= 0, LE().state.elementsCss);
    T.deepEq(LE().state.editorData.usedFonts, { Georgia: ['.card'], serif: ['.card'] });
    field('data-style="color"', 'red; } body { display: none');
    T.ok(LE().state.elementsCss.indexOf('display: none') < 0, 'a value cannot break out of its rule');
    var color = LE().canvas.document().defaultView.getComputedStyle(LE().canvas.canvasOf(q('.qs-row'))).color;
    T.eq(color, 'rgb(51, 102, 153)', 'the canvas shows the style');
  });

  var localRead = false;
  T.test('an image from the palette, its address and alternative text', function () {
    LE().selection.set(q('p.card'));
    var item = document.querySelector('.ls-palette-item[data-item="Image"]');
    F.send(14240, { panelName: 'elements' });
    item = document.querySelector('.ls-palette-item[data-item="Image"]');
    item.dispatchEvent(new MouseEvent('dblclick', { bubbles: true }));
    T.ok(q('p.card + img') !== null, 'inserted after the selection');
    T.eq(LE().selection.get(), q('img'));
    F.send(14240, { panelName: 'properties' });
    field('data-attr="src"', 'javascript:alert(1)');
    T.eq(q('img').getAttribute('src'), '', 'unsafe address refused');
    field('data-attr="src"', 'https://example.org/a.png');
    field('data-attr="alt"', 'A picture');
    T.eq(q('img').getAttribute('src'), 'https://example.org/a.png');
    T.eq(q('img').getAttribute('alt'), 'A picture');
    LE().panels.useImageFile(q('img'), pngBlob(), function () { localRead = true; });
  });

  T.then('a local image becomes a file of the project, the page keeps its address', function () {
    var src = q('img').getAttribute('src');
    T.ok(/^images\/[0-9a-f]+\.png$/.test(src), src.slice(0, 80));
    T.eq(atob(F.images[src.slice('images/'.length)]).slice(0, PNG.length), PNG, 'the picture\'s bytes went to the program');
    T.ok(LE().state.currentPage().doc.documentElement.outerHTML.indexOf('data:') < 0, 'nothing inline');
  }, function () { return localRead; });

  // The engine's file field said "No file selected" again once the panel
  // was drawn after the picture was taken, and its text ran past the panel.
  var FILE_NAMES = [
    { name: 'a short name', file: 'red.png' },
    { name: 'a long name is cut to fit', file: new Array(9).join('a-rather-long-picture-name-') + 'end.png', cut: true },
    { name: 'a new address puts the field back to no file', file: 'blue.png', address: 'https://example.org/b.png' }
  ];
  var namesRead = 0;
  T.test('image file names (1): chosen for new images', function () {
    FILE_NAMES.forEach(function (row) {
      F.send(14240, { panelName: 'elements' });
      LE().selection.set(q('img'));
      document.querySelector('.ls-palette-item[data-item="Image"]').dispatchEvent(new MouseEvent('dblclick', { bubbles: true }));
      row.node = LE().selection.get();
      T.eq(row.node.tagName, 'IMG');
      var blob = pngBlob();
      blob.name = row.file;
      LE().panels.useImageFile(row.node, blob, function () { namesRead += 1; });
    });
    F.send(14240, { panelName: 'properties' });
  });
  T.then('image file names (2): the field names the chosen file, cut to the panel\'s width', function () {
    F.send(14240, { panelName: 'properties' });
    var panel = document.getElementById('ls-panel-properties');
    FILE_NAMES.forEach(function (row) {
      LE().selection.set(row.node);
      if (row.address) {
        field('data-attr="src"', row.address);
      }
      var shown = panel.querySelector('[data-file-name]');
      T.ok(shown !== null, row.name + ': a name in the field');
      T.eq(shown.textContent, row.address ? 'No file' : row.file, row.name);
      var inner = panel.getBoundingClientRect().left + panel.clientWidth;
      [shown, panel.querySelector('input[data-attr="file"]')].forEach(function (el) {
        T.ok(el.getBoundingClientRect().right <= inner + 0.5, row.name + ': ' + el.tagName + ' ends at ' +
          el.getBoundingClientRect().right + ', the panel at ' + inner);
      });
      T.ok(inner - shown.getBoundingClientRect().right < 16, row.name + ': the name takes the rest of the row, to ' +
        shown.getBoundingClientRect().right + ' of ' + inner);
      if (row.cut) {
        T.ok(shown.scrollWidth > shown.clientWidth, row.name + ': cut');
        T.eq(shown.getAttribute('title'), row.file, row.name + ': the whole name on hover');
      }
    });
  }, function () { return namesRead === FILE_NAMES.length; });

  T.test('any element can be hidden at a width; HIDDEN_ALERT tells the user', function () {
    LE().selection.set(q('p.card'));
    document.querySelector('.ls-bp[data-key="600"]').click();
    var alerts = F.alerts.length;
    field('data-prop="hidden"', true);
    T.eq(q('p.card').getAttribute('class'), 'card qs-600-hide');
    T.eq(F.alerts[alerts].dontShowCode, 'HIDDEN_ALERT');
    var cd = LE().canvas.document();
    T.eq(cd.defaultView.getComputedStyle(LE().canvas.canvasOf(q('p.card'))).display, 'none', 'hidden at 600');
    document.querySelector('.ls-bp[data-key="base"]').click();
    T.eq(cd.defaultView.getComputedStyle(LE().canvas.canvasOf(q('p.card'))).display, 'block', 'shown at the base width');
    F.send(14217);
    T.eq(q('p.card').getAttribute('class'), 'card');
  });

  T.test('a container switches between fixed and fluid width', function () {
    LE().selection.set(q('.qs-container'));
    field('data-prop="fluid"', true);
    T.eq(q('.qs-container-fluid') !== null, true);
    F.send(14217);
    T.eq(q('.qs-container') !== null, true);
  });

  T.test('text editing: bold and italic from the format bar', function () {
    LE().selection.set(q('p.card'));
    F.send(14208);
    T.eq(document.querySelector('#ls-format button').disabled, false, 'the format bar is on');
    var el = LE().textEdit.element();
    var d = el.ownerDocument;
    var r = d.createRange();
    r.selectNodeContents(el);
    var sel = d.defaultView.getSelection();
    sel.removeAllRanges();
    sel.addRange(r);
    LE().textEdit.format('bold');
    document.getElementById('ls-link-address').value = 'javascript:alert(1)';
    LE().textEdit.format('link');
    T.eq(el.querySelector('a'), null, 'unsafe link refused');
    document.getElementById('ls-link-address').value = 'https://example.org/';
    LE().textEdit.format('link');
    LE().textEdit.end();
    T.ok(/^<a href="https:\/\/example.org\/"><(b|strong)>text<\/(b|strong)><\/a>$|^<(b|strong)><a href="https:\/\/example.org\/">text<\/a><\/(b|strong)>$/.test(q('p.card').innerHTML), q('p.card').innerHTML);
  });

  T.test('dragging a palette item into the canvas shows a drop indicator and inserts there', function () {
    F.send(14240, { panelName: 'elements' });
    var item = document.querySelector('.ls-palette-item[data-item="Heading"]');
    var cd = LE().canvas.document();
    var w = cd.defaultView;
    var target = LE().canvas.canvasOf(doc2().querySelectorAll('.qs-col')[1]).getBoundingClientRect();
    item.dispatchEvent(new MouseEvent('mousedown', { bubbles: true, cancelable: true, button: 0, screenX: 5, screenY: 5 }));
    cd.body.dispatchEvent(new w.MouseEvent('mousemove', { bubbles: true, clientX: target.left + 20, clientY: target.top + 5, screenX: 200, screenY: 200, view: w }));
    T.eq(cd.getElementById('ls-drop').style.display, 'block', 'indicator shown');
    cd.body.dispatchEvent(new w.MouseEvent('mouseup', { bubbles: true, clientX: target.left + 20, clientY: target.top + 5, screenX: 200, screenY: 200, view: w }));
    T.eq(doc2().querySelectorAll('.qs-col')[1].firstElementChild.tagName, 'H2', 'before the paragraph under the pointer');
    var cd2 = LE().canvas.document();
    T.eq(cd2.defaultView.getComputedStyle(cd2.getElementById('ls-drop')).display, 'none', 'indicator gone');
  });

  function doc2() {
    return LE().state.currentPage().doc;
  }
})();
