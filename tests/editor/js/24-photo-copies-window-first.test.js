/* Which copies the canvas asks the program for first. A page of photos in
 * two columns: the first a stack reaching far below the window, the second
 * a few photos at its top. The canvas asks for the copies of every photo
 * near the window at once, and the program makes them in the order asked:
 * the window's photos come first, whatever their order in the page (the
 * canvas once asked in the page's order, and the window's photos of the
 * second column waited for the first column's photos below the window). */
(function () {
  'use strict';
  var F = window.FakeProgram;
  function img(id, k) {
    var name = 'images/' + new Array(64).join('a') + k + '.jpg';
    return '<img id="' + id + '" src="' + name + '" alt="" style="display: block; width: 100%; height: 240px">';
  }
  var first = '';
  for (var i = 0; i < 8; i++) {
    first += img('stack-' + i, i);
  }
  var second = img('side-0', 8) + img('side-1', 9);
  var body = '<div class="qs-container"><div class="qs-row">' +
    '<div class="qs-col qs-span-6">' + first + '</div>' +
    '<div class="qs-col qs-span-6">' + second + '</div>' +
    '</div></div>';
  F.configure({ model: Fx.model({ pages: [Fx.page('Index', '<p>Start</p>'), Fx.page('Photos', body)] }) });
  var LE = function () { return window.LoomsteadEditor; };
  // The page addresses asked for, in order.
  var asked = [];
  function inWindow(el) {
    var r = el.getBoundingClientRect();
    return r.bottom > 0 && r.top < el.ownerDocument.defaultView.innerHeight;
  }
  function idOf(src) {
    var k = Number(src.slice(-5, -4));
    return k < 8 ? 'stack-' + k : 'side-' + (k - 8);
  }

  T.test('the photo page opens with Next, the program asked for each copy', function () {
    var ask = LE().bus.scaledPicture;
    LE().bus.scaledPicture = function (src, width) {
      asked.push(idOf(src));
      return ask.call(this, src, width);
    };
    F.send(14240, { panelName: 'layout' });
    document.getElementById('ls-next-page').click();
    T.eq(LE().state.currentName, 'Photos');
    var d = LE().canvas.document();
    T.ok(inWindow(d.getElementById('side-1')), 'the second column\'s photos are in the window');
    T.ok(!inWindow(d.getElementById('stack-4')), 'the stack reaches below the window');
  });

  T.then('the copies of the window\'s photos are asked for before those further down', function () {
    var d = LE().canvas.document();
    var inside = Array.prototype.filter.call(d.querySelectorAll('img'), inWindow).map(function (el) { return el.id; });
    T.ok(asked.length > inside.length, 'photos near the window asked for too: ' + asked.join(' '));
    T.deepEq(asked.slice(0, inside.length).sort(), inside.slice().sort(), 'in the order ' + asked.join(' '));
  }, function () { return asked.indexOf('side-1') >= 0 && asked.indexOf('stack-4') >= 0; });
})();
