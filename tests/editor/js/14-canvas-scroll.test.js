/* A page taller than the canvas: at a breakpoint width W (and one pixel
 * either side) the canvas applies the same media rules as for a short page,
 * because the canvas frame never takes a scrollbar off the width its media
 * queries see. The page scrolls by the bar beside the canvas, the wheel and
 * the keys; outlines and dragging follow the scrolled page. */
(function () {
  'use strict';
  var F = window.FakeProgram;
  var body = '<div class="qs-container"><div class="qs-row">' +
    '<div class="qs-col qs-span-4 qs-767-span-6 qs-480-span-12"><p id="a">a</p></div>' +
    '<div class="qs-col qs-span-8 qs-767-span-6 qs-480-span-12"><p id="b">b</p></div>' +
    '</div></div><h2 id="t">Title</h2>';
  F.configure({ model: Fx.model({ breakpoints: ['480', '767'], pages: [Fx.page('Index', body)] }) });
  var LE = function () { return window.LoomsteadEditor; };
  var doc = function () { return LE().state.currentPage().doc; };
  var cdoc = function () { return LE().canvas.document(); };
  var cwin = function () { return cdoc().defaultView; };
  var lane = function () { return document.getElementById('ls-vscroll'); };

  // Makes the page tall with one undoable insert; answers the undo.
  function tall(px) {
    var block = doc().createElement('div');
    block.setAttribute('id', 'tall');
    block.setAttribute('style', 'height: ' + px + 'px');
    LE().commands.insert(doc().body, null, [block]);
    return function () { F.send(14217); };
  }

  // What the canvas applies at its current width.
  function seen() {
    var d = cdoc();
    var row = d.querySelector('.qs-row').getBoundingClientRect();
    return {
      clientWidth: d.documentElement.clientWidth,
      innerWidth: cwin().innerWidth,
      at480: cwin().matchMedia('(max-width: 480px)').matches,
      at767: cwin().matchMedia('(max-width: 767px)').matches,
      parts: Array.prototype.map.call(d.querySelectorAll('.qs-row > .qs-col'), function (el) {
        return Math.round(el.getBoundingClientRect().width / row.width * 1000) / 1000;
      })
    };
  }

  // Screenshot: the tall page at 481px, scrolled, with the bar beside it.
  T.screenshotWidths = [481];
  T.showWidth = function (w) {
    if (!cdoc().getElementById('tall')) {
      tall(5000);
    }
    LE().canvas.setWidth(w);
    cwin().scrollTo(0, 200);
    LE().canvasScroll.sync();
  };

  // A key press as the engine delivers it to the canvas's listeners.
  function key(d, name) {
    var ev = new d.defaultView.Event('keydown', { bubbles: true, cancelable: true });
    Object.defineProperty(ev, 'key', { value: name });
    d.body.dispatchEvent(ev);
  }

  var widths = [479, 480, 481, 766, 767, 768, 1000].map(function (w) {
    return { name: w + 'px', w: w, parts: w <= 480 ? [1, 1] : w <= 767 ? [0.5, 0.5] : [0.333, 0.667] };
  });
  T.table('a tall page applies the rules of exactly the chosen width', widths, function (row) {
    LE().canvas.setWidth(row.w);
    var short = seen();
    var undo = tall(5000);
    T.ok(cdoc().documentElement.scrollHeight > cwin().innerHeight + 1000, 'the page is taller than the canvas');
    var high = seen();
    undo();
    LE().canvas.setWidth(0);
    T.eq(short.clientWidth, row.w, 'short page: the width media queries see');
    T.deepEq(high, short, 'tall page as the short one');
    T.eq(high.at480, row.w <= 480, 'max-width 480 applies');
    T.eq(high.at767, row.w <= 767, 'max-width 767 applies');
    row.parts.forEach(function (p, i) { T.near(high.parts[i], p, 0.004, 'column ' + i); });
  });

  T.test('the bar beside the canvas spans the page; the wheel and the keys scroll the page and move the bar', function () {
    var undo = tall(5000);
    var w = cwin();
    var d = cdoc();
    T.eq(w.innerWidth, d.documentElement.clientWidth, 'no scrollbar inside the canvas');
    var bar = lane();
    T.ok(bar !== null, 'the bar is there');
    T.eq(bar.scrollHeight - bar.clientHeight, d.documentElement.scrollHeight - d.documentElement.clientHeight,
      'the bar scrolls as far as the page');
    w.scrollTo(0, 0);
    d.getElementById('b').dispatchEvent(new w.WheelEvent('wheel', { deltaY: 120, deltaMode: 0, bubbles: true, cancelable: true, view: w }));
    T.eq(w.pageYOffset, 120, 'the wheel scrolled the page');
    T.eq(bar.scrollTop, 120, 'the bar follows the wheel');
    key(d, 'End');
    T.eq(w.pageYOffset, d.documentElement.scrollHeight - w.innerHeight, 'End goes to the bottom');
    key(d, 'Home');
    T.eq(w.pageYOffset, 0, 'Home goes to the top');
    key(d, 'PageDown');
    T.ok(w.pageYOffset > w.innerHeight / 2, 'PageDown goes down a screen');
    T.eq(bar.scrollTop, w.pageYOffset, 'the bar follows the keys');
    w.scrollTo(0, 0);
    undo();
  });

  T.test('a wheel over a box of the page that scrolls itself leaves the page where it is', function () {
    var box = doc().createElement('div');
    box.setAttribute('id', 'box');
    box.setAttribute('style', 'height: 100px; overflow: auto');
    box.innerHTML = '<div style="height: 1000px">inside</div>';
    LE().commands.insert(doc().body, doc().getElementById('t'), [box]);
    var undo = tall(5000);
    var w = cwin();
    w.scrollTo(0, 0);
    var inner = cdoc().getElementById('box');
    T.ok(inner.scrollHeight > inner.clientHeight, 'the box scrolls');
    inner.firstChild.dispatchEvent(new w.WheelEvent('wheel', { deltaY: 100, bubbles: true, cancelable: true, view: w }));
    T.eq(w.pageYOffset, 0, 'the page stayed');
    inner.scrollTop = inner.scrollHeight;
    inner.firstChild.dispatchEvent(new w.WheelEvent('wheel', { deltaY: 100, bubbles: true, cancelable: true, view: w }));
    T.eq(w.pageYOffset, 100, 'at the end of the box the page scrolls');
    w.scrollTo(0, 0);
    undo();
    F.send(14217);
    T.eq(doc().getElementById('box'), null);
  });

  T.test('an edit keeps the scrolled place; the outline sits on the selected element after scrolling', function () {
    var undo = tall(5000);
    var w = cwin();
    w.scrollTo(0, 300);
    var p = doc().createElement('p');
    p.textContent = 'more';
    LE().commands.insert(doc().body, null, [p]);
    T.eq(w.pageYOffset, 300, 'the page stays where it was scrolled');
    T.eq(lane().scrollTop, 300, 'and the bar with it');
    F.send(14217);
    LE().selection.set(doc().getElementById('tall'));
    var el = LE().canvas.canvasOf(doc().getElementById('tall'));
    var sel = cdoc().getElementById('ls-sel').getBoundingClientRect();
    var r = el.getBoundingClientRect();
    T.eq(Math.round(sel.top), Math.round(r.top), 'outline top');
    T.eq(Math.round(sel.height), Math.round(r.height), 'outline height');
    LE().selection.clear();
    undo();
    w.scrollTo(0, 0);
  });

  T.test('dragging near the bottom edge scrolls the page down', function () {
    var undo = tall(5000);
    var w = cwin();
    var d = cdoc();
    w.scrollTo(0, 0);
    var h2 = doc().getElementById('t');
    LE().selection.set(h2);
    var from = LE().canvas.canvasOf(h2).getBoundingClientRect();
    function fire(type, target, x, y) {
      target.dispatchEvent(new w.MouseEvent(type, { bubbles: true, cancelable: true, clientX: x, clientY: y, screenX: x, screenY: y, button: 0, view: w }));
    }
    fire('mousedown', LE().canvas.canvasOf(h2), from.left + 5, from.top + 5);
    fire('mousemove', d.body, from.left + 5, w.innerHeight - 5);
    fire('mousemove', d.body, from.left + 6, w.innerHeight - 4);
    T.ok(w.pageYOffset > 0, 'scrolled down while dragging');
    LE().drag.cancel();
    LE().selection.clear();
    undo();
    w.scrollTo(0, 0);
  });

  // The bar moves the page once its scroll event has come.
  // (Listened for after the editor's own listener: it runs after it.)
  var barScrolled = false;
  T.test('moving the bar (1)', function () {
    tall(5000);
    cwin().scrollTo(0, 0);
    lane().addEventListener('scroll', function () { barScrolled = true; });
    lane().scrollTop = 400;
  });
  T.then('moving the bar (2) scrolls the page', function () {
    T.eq(cwin().pageYOffset, 400, JSON.stringify([lane().scrollTop, lane().scrollHeight, lane().clientHeight, lane().offsetWidth]));
    F.send(14217);
  }, function () { return barScrolled; });
})();
