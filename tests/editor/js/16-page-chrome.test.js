/* The editor's chrome as a new user meets it: images chosen from a file
 * (decided by their content), the page list after the page manager
 * reorders pages, the way to the wireframes, the overflow warning, notices
 * that never move the panels, and tabs that stay while a panel scrolls. */
(function () {
  'use strict';
  var F = window.FakeProgram;
  var body = '<div class="qs-container">' + Fx.qsRow([6, 6]) +
    '<div class="qs-row" id="second"><div class="qs-col qs-span-4"><p>x</p></div></div></div>' +
    '<img id="png" src="" alt=""><img id="jpeg" src="" alt=""><img id="text" src="old.png" alt="">' +
    '<img id="empty" src="old.png" alt=""><img id="huge" src="old.png" alt=""><img id="refused" src="old.png" alt="">';
  F.configure({ model: Fx.model({ breakpoints: ['600'], pages: [Fx.page('Alpha', body), Fx.page('Beta', '<p>b</p>'),
    Fx.page('Gamma', '<p>c</p>'), Fx.page('Delta', '<p>d</p>')] }) });
  var LE = function () { return window.LoomsteadEditor; };
  var doc = function () { return LE().state.currentPage().doc; };
  function bytes(list) {
    return new Uint8Array(list);
  }
  function decoded(src) {
    var b = atob(src.replace(/^data:[^,]*,/, ''));
    var out = [];
    for (var i = 0; i < b.length; i++) {
      out.push(b.charCodeAt(i));
    }
    return out;
  }
  var PNG = Array.prototype.map.call(atob('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII='),
    function (c) { return c.charCodeAt(0); });
  var JPEG = [0xff, 0xd8, 0xff, 0xe0, 0x00, 0x10, 0x4a, 0x46, 0x49, 0x46, 0x00, 0x01, 0xff, 0xd9];

  var REFUSED = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 1, 2, 3];
  var notices = [];
  var shownNotice = null;
  function stored(id) {
    var src = doc().getElementById(id).getAttribute('src');
    var data = /^images\//.test(src) ? F.images[src.slice('images/'.length)] : null;
    return { src: src, bytes: data ? decoded(data) : null };
  }

  // The engine may give a chosen file no type at all (QtWebKit does): the
  // content decides. What the program refuses (too many pixels, say) is
  // shown with its reason, and the image keeps what it had.
  var chosenRead = 0;
  function chosenDone() { chosenRead += 1; }
  T.test('image files (1): chosen', function () {
    shownNotice = LE().view.notice;
    LE().view.notice = function (text) {
      notices.push(text);
      return shownNotice.apply(this, arguments);
    };
    F.imageErrors = {};
    F.imageErrors[btoa(String.fromCharCode.apply(null, REFUSED))] = 'The image is 30000 x 30000 pixels; a project takes images up to 100 megapixels.';
    LE().panels.useImageFile(doc().getElementById('png'), new Blob([bytes(PNG)]), chosenDone);
    LE().panels.useImageFile(doc().getElementById('jpeg'), new Blob([bytes(JPEG)], { type: '' }), chosenDone);
    LE().panels.useImageFile(doc().getElementById('text'), new Blob(['just some words, not a picture'], { type: 'image/png' }), chosenDone);
    LE().panels.useImageFile(doc().getElementById('empty'), new Blob([]), chosenDone);
    LE().panels.useImageFile(doc().getElementById('huge'), { size: 100 * 1024 * 1024, name: 'huge.jpg' }, chosenDone);
    LE().panels.useImageFile(doc().getElementById('refused'), new Blob([bytes(REFUSED)]), chosenDone);
  });
  T.then('image files (2): pictures become files byte for byte, the rest is refused with its reason', function () {
    LE().view.notice = shownNotice;
    var png = stored('png');
    T.ok(/^images\/[0-9a-f]+\.png$/.test(png.src), png.src.slice(0, 80));
    T.deepEq(png.bytes, PNG, 'the PNG bytes');
    var jpeg = stored('jpeg');
    T.ok(/^images\//.test(jpeg.src), jpeg.src.slice(0, 80));
    T.deepEq(jpeg.bytes, JPEG, 'the JPEG bytes');
    ['text', 'empty', 'huge', 'refused'].forEach(function (id) {
      T.eq(doc().getElementById(id).getAttribute('src'), 'old.png', id + ': the image keeps its picture');
    });
    ['That file is not an image.', 'That file is empty.', 'The image is 100 MB; a project takes images up to 50 MB.',
      'The image is 30000 x 30000 pixels; a project takes images up to 100 megapixels.'].forEach(function (text) {
      T.ok(notices.indexOf(text) >= 0, text + ' in ' + JSON.stringify(notices));
    });
    T.ok(doc().documentElement.outerHTML.indexOf('data:') < 0, 'nothing inline');
  }, function () { return chosenRead === 6; });

  function listed() {
    return Array.prototype.map.call(document.querySelectorAll('#ls-panel-layout .ls-pages li'), function (li) {
      return li.getAttribute('data-page');
    });
  }
  function rotate() {
    F.model.pages.push(F.model.pages.shift());
    F.model.position = [F.model.pages.findIndex(function (p) { return p.name === LE().state.currentName; })];
  }
  function names() {
    return F.model.pages.map(function (p) { return p.name; });
  }
  // The page manager's move (32105) sends nothing to the page; the next page
  // event shows the program's order.
  T.table('the page list follows the program\'s order after every page event', [
    { name: '14226', send: function () { F.send(14226); } },
    { name: '14229', send: function () { F.send(14229, { pageName: 'Alpha', pagePath: 'layout/alpha.html' }); } },
    { name: '14231', send: function () { F.send(14231, { pageName: 'Alpha' }); } },
    { name: '14233', send: function () {
      var p = F.model.pages.find(function (x) { return x.name === 'Gamma'; });
      p.name = 'Gamma2';
      F.send(14233, { oldName: 'Gamma', newName: 'Gamma2' });
      p.name = 'Gamma';
      F.send(14233, { oldName: 'Gamma2', newName: 'Gamma' });
    } },
    { name: '14239', send: function () { F.send(14239, '{}', true); } },
    { name: 'the focus back from the page manager', send: function () { window.dispatchEvent(new Event('focus')); } },
    { name: '14230', send: function () {
      var i = F.model.pages.findIndex(function (x) { return x.name === 'Delta'; });
      F.model.pages.splice(i, 1);
      F.send(14230, { pageName: 'Delta' });
    } }
  ], function (row) {
    F.send(14240, { panelName: 'layout' });
    rotate();
    row.send();
    T.deepEq(listed(), names());
  });

  // A column's outline and handles reached past the page's right edge: a
  // span changed to the full width gave the canvas a horizontal scroll bar.
  T.table('no horizontal scroll bar in the canvas after a span change', [
    { name: 'the first column to the full width', key: 'base', col: 0, span: 12 },
    { name: 'the first column to the full width at a breakpoint', key: '600', col: 0, span: 12 },
    { name: 'the right column', key: 'base', col: 1, span: 5 }
  ], function (row) {
    F.send(14240, { panelName: 'properties' });
    document.querySelector('.ls-bp[data-key="' + row.key + '"]').click();
    LE().selection.set(doc().querySelector('.qs-row').children[row.col]);
    var span = document.querySelector('#ls-panel-properties [data-prop="span"]');
    span.value = String(row.span);
    span.dispatchEvent(new Event('change'));
    var d = LE().canvas.document();
    var canvas = d.documentElement.clientWidth;
    var wide = d.documentElement.scrollWidth;
    // QtWebKit leaves the overlay out of scrollWidth but still shows the bar.
    var past = Array.prototype.filter.call(d.querySelectorAll('#ls-overlay > *'), function (el) {
      var r = el.getBoundingClientRect();
      return d.defaultView.getComputedStyle(el).display !== 'none' && (r.left < 0 || r.right > canvas);
    }).map(function (el) {
      var r = el.getBoundingClientRect();
      return (el.id || el.className) + ' ' + r.left + '..' + r.right;
    });
    F.send(14217);
    LE().selection.clear();
    document.querySelector('.ls-bp[data-key="base"]').click();
    T.ok(wide <= canvas, 'the page is ' + wide + ' px wide in a canvas of ' + canvas + ' px');
    T.deepEq(past, [], 'outline parts past the canvas\'s edges');
  });

  // Each button of the Layout panel shows its whole text inside the panel.
  T.test('the Layout panel\'s buttons are not cut', function () {
    F.send(14240, { panelName: 'layout' });
    var panel = document.getElementById('ls-panel-layout');
    var inner = panel.getBoundingClientRect().left + panel.clientWidth;
    Array.prototype.forEach.call(panel.querySelectorAll('button'), function (b) {
      var name = b.textContent;
      T.ok(b.scrollWidth <= b.clientWidth, name + ': text ' + b.scrollWidth + ' px in ' + b.clientWidth + ' px');
      T.ok(b.getBoundingClientRect().right <= inner + 0.5, name + ': ends at ' + b.getBoundingClientRect().right +
        ', the panel at ' + inner);
    });
    T.ok(document.getElementById('ls-add-bp-button') !== null, 'the Add breakpoint button');
  });

  T.test('the Layout panel names the project\'s wireframe and opens the program\'s wireframe chooser', function () {
    F.send(14240, { panelName: 'layout' });
    T.eq(document.getElementById('ls-wireframe-name').textContent, 'default');
    var button = document.getElementById('ls-wireframe-button');
    T.eq(button.textContent, 'Wireframe...');
    F.resetRecords();
    button.click();
    T.deepEq(F.calls.map(function (c) { return c.controller + '/' + c.method; }), ['29000/29101']);
    // The chooser applies one: 14223 with the model.
    var m = JSON.parse(F.writeJson(F.model));
    m.wireframe_file = 'dark.wvw';
    m.wireframe_csspath = 'styles/wireframe-theme/dark.min.css';
    m.wireframe_cssfullpath = 'styles/wireframe-theme/dark.css';
    F.send(14223, F.writeJson(m), true);
    T.eq(document.getElementById('ls-wireframe-name').textContent, 'dark');
    var links = Array.prototype.map.call(LE().canvas.document().querySelectorAll('head link'), function (l) { return l.getAttribute('href'); });
    T.eq(links[links.length - 1], 'styles/wireframe-theme/dark.css', 'the theme comes after the framework\'s style sheets');
  });

  T.test('the selection outline follows a style sheet that arrives later (a theme just applied)', function () {
    var d = LE().canvas.document();
    var p = doc().querySelector('#second p');
    LE().selection.set(p);
    var shown = LE().canvas.canvasOf(p);
    shown.style.marginTop = '70px'; // what the theme's rules do once loaded
    var link = d.querySelector('head link');
    link.dispatchEvent(new d.defaultView.Event('load'));
    T.eq(Math.round(d.getElementById('ls-sel').getBoundingClientRect().top), Math.round(shown.getBoundingClientRect().top));
    shown.style.marginTop = '';
    LE().selection.clear();
  });

  T.test('the overflow warning comes once per row, and again when that row changes', function () {
    var cols = doc().querySelectorAll('.qs-row')[0].children;
    function spans() {
      return F.alerts.filter(function (a) { return a.dontShowCode === 'GRID_SPANS_CHANGE'; }).length;
    }
    var start = spans();
    LE().commands.setColumnValue(cols[0], 'base', 'span', 8);
    LE().view.afterGridEdit();
    T.eq(spans(), start + 1, 'told once');
    LE().commands.setColumnValue(doc().querySelector('#second > .qs-col'), 'base', 'span', 5);
    LE().view.afterGridEdit();
    document.getElementById('ls-gutter').value = '20';
    document.getElementById('ls-gutter').dispatchEvent(new Event('change'));
    T.eq(spans(), start + 1, 'not again for other edits while the row stays as it was');
    LE().commands.setColumnValue(cols[0], 'base', 'span', 9);
    LE().view.afterGridEdit();
    T.eq(spans(), start + 2, 'again when the row changed');
    for (var i = 0; i < 4; i++) {
      F.send(14217);
    }
  });

  // The tool bar's arrows are grey with one page; the panel's buttons did
  // not follow.
  T.table('the Previous and Next buttons are grey when there is no other page', [
    { name: 'several pages', pages: function (p) { return p; }, enabled: true },
    { name: 'one page', pages: function (p) { return p.slice(0, 1); }, enabled: false },
    { name: 'one page with a child', pages: function (p) {
      var one = JSON.parse(JSON.stringify(p.slice(0, 1)));
      one[0].pages = [p[1]];
      return one;
    }, enabled: true }
  ], function (row) {
    var keep = F.model.pages;
    var position = F.model.position;
    F.model.pages = row.pages(keep);
    F.model.position = [0];
    F.send(14240, { panelName: 'layout' });
    F.send(14226);
    var states = ['ls-previous-page', 'ls-next-page'].map(function (id) {
      var b = document.getElementById(id);
      return b ? !b.disabled : 'missing';
    });
    F.model.pages = keep;
    F.model.position = position;
    F.send(14226);
    T.deepEq(states, [row.enabled, row.enabled]);
  });

  T.test('a notice lies over the canvas: nothing in the panel moves', function () {
    F.send(14240, { panelName: 'layout' });
    var field = document.getElementById('ls-columns');
    var top = field.getBoundingClientRect().top;
    LE().view.notice('Something to tell.');
    var n = document.getElementById('ls-notice');
    T.eq(n.style.display, 'block');
    T.eq(field.getBoundingClientRect().top, top, 'the field stayed under the pointer');
    var stage = document.getElementById('ls-stage').getBoundingClientRect();
    var nr = n.getBoundingClientRect();
    T.ok(nr.left >= stage.left && nr.top >= stage.top, 'over the canvas');
  });

  T.test('the tabs stay while the panel below them scrolls', function () {
    F.send(14240, { panelName: 'layout' });
    var panel = document.getElementById('ls-panel-layout');
    var filler = document.createElement('div');
    filler.style.height = '3000px';
    panel.appendChild(filler);
    var tabs = document.querySelector('.ls-tabs').getBoundingClientRect().top;
    panel.scrollTop = 400;
    document.getElementById('ls-side').scrollTop = 400;
    T.ok(panel.scrollTop > 0, 'the panel scrolls');
    T.eq(document.querySelector('.ls-tabs').getBoundingClientRect().top, tabs, 'the tabs stayed');
    panel.removeChild(filler);
    F.send(14240, { panelName: 'elements' });
  });

  // The tabs and buttons once took the desktop's font, which already grows
  // with the screen's density; the view's zoom then grew them a second time.
  // The engine drew buttons left to its own look in its default serif face.
  T.test('controls take the page font', function () {
    var page = getComputedStyle(document.body);
    ['.ls-tab', '.ls-tab.ls-active', '#ls-previous-page', '#ls-next-page', '#ls-wireframe-button',
      '#ls-format button:nth-child(1)', '#ls-format button:nth-child(2)'].forEach(function (selector) {
      var control = getComputedStyle(document.querySelector(selector));
      T.eq(control.fontSize, page.fontSize, selector + ' size');
      T.eq(control.fontFamily, page.fontFamily, selector + ' family');
    });
  });

  // Starting a text edit once showed the format bar above the canvas and
  // moved the page down under the pointer, and back up when the edit ended.
  // The bar keeps its place, on in an edit and off outside one, in a wide
  // window and in the narrowest the program allows.
  T.table('the canvas stays still as a text edit starts and ends', [
    { name: 'wide', width: '' },
    { name: 'narrowest window', width: '790px' }
  ], function (row) {
    var app = document.getElementById('ls-app');
    app.style.width = row.width;
    var p = doc().querySelector('#second p');
    LE().selection.set(p);
    var frame = document.getElementById('ls-canvas');
    var bar = document.getElementById('ls-format');
    var controls = bar.querySelectorAll('button, input');
    function where() {
      var f = frame.getBoundingClientRect();
      var e = LE().canvas.canvasOf(p).getBoundingClientRect();
      return [f.left, f.top, f.width, f.height, e.left, e.top];
    }
    function on() {
      return Array.prototype.filter.call(controls, function (c) { return !c.disabled; }).length;
    }
    var before = where();
    var offBefore = on() === 0;
    F.send(14208);
    T.ok(LE().textEdit.isEditing(), 'the edit started');
    T.deepEq(where(), before, 'as the edit starts');
    T.ok(offBefore, 'the format bar was off outside the edit');
    T.eq(on(), controls.length, 'the format bar is on in the edit');
    var shown = bar.getBoundingClientRect();
    var room = app.getBoundingClientRect();
    T.ok(shown.height > 0 && shown.left >= room.left && shown.right <= room.right + 0.5 &&
      shown.bottom <= frame.getBoundingClientRect().top + 0.5, 'the bar is whole above the canvas: ' + JSON.stringify(
      [shown.left, shown.right, shown.bottom, room.right]));
    LE().textEdit.end();
    T.ok(!LE().textEdit.isEditing(), 'the edit ended');
    T.deepEq(where(), before, 'as the edit ends');
    T.eq(on(), 0, 'the format bar is off again');
    LE().selection.clear();
    app.style.width = '';
  });

  // After the window shrank the outline stayed where the element had been
  // until the next click. The frame narrows with the window and its window
  // gets the engine's resize event.
  T.test('the selection outline follows a narrower window', function () {
    document.querySelector('.ls-bp[data-key="base"]').click();
    var p = doc().querySelector('#second p');
    LE().selection.set(p);
    var box = document.getElementById('ls-canvas-box');
    var keep = box.style.right;
    box.style.right = '45%';
    var w = LE().canvas.document().defaultView;
    w.dispatchEvent(new w.Event('resize'));
    var shown = LE().canvas.canvasOf(p).getBoundingClientRect();
    var outline = LE().canvas.document().getElementById('ls-sel').getBoundingClientRect();
    box.style.right = keep;
    w.dispatchEvent(new w.Event('resize'));
    LE().selection.clear();
    T.near(outline.left, shown.left, 1, 'left');
    T.near(outline.top, shown.top, 1, 'top');
    T.near(outline.width, shown.width, 1, 'width');
    T.near(outline.height, shown.height, 1, 'height');
  });
})();
