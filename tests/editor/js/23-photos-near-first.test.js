/* Which pictures the canvas fetches first. A page of photos in three
 * columns: the first column a stack reaching below the window, the second
 * a row of pictures whose server accepts and never answers (TEST_HANG, a
 * loopback server the runner starts and stops) above a project photo, the
 * third a photo at its top. Every picture in the window shows, however many
 * wait on a server that never answers, and the window's pictures get their
 * addresses before those further down. */
(function () {
  'use strict';
  var F = window.FakeProgram;
  var HANGING = 4;
  function img(id, src) {
    return '<img id="' + id + '" src="' + src + '" alt="" style="display: block; width: 100%; height: 200px">';
  }
  var first = '';
  for (var i = 0; i < 8; i++) {
    first += img('stack-' + i, window.TEST_PHOTO);
  }
  var hanging = '';
  for (var k = 0; k < HANGING; k++) {
    hanging += '<div class="qs-col qs-span-3">' + img('hang-' + k, window.TEST_HANG + 'photo-' + k + '.jpg') + '</div>';
  }
  var body = '<div class="qs-container"><div class="qs-row">' +
    '<div class="qs-col qs-span-4">' + first + '</div>' +
    '<div class="qs-col qs-span-4"><div class="qs-row">' + hanging + '</div>' + img('after-hang', window.TEST_PHOTO) + '</div>' +
    '<div class="qs-col qs-span-4">' + img('top-third', window.TEST_PHOTO) + '</div>' +
    '</div></div>';
  F.configure({ model: Fx.model({ pages: [Fx.page('Index', '<p>Start</p>'), Fx.page('Photos', body)] }) });
  var LE = function () { return window.LoomsteadEditor; };
  function canvasImages() {
    return Array.prototype.slice.call(LE().canvas.document().querySelectorAll('img'));
  }
  // The pictures the canvas's window shows, wholly or in part.
  function inWindow(el) {
    var r = el.getBoundingClientRect();
    return r.bottom > 0 && r.top < el.ownerDocument.defaultView.innerHeight;
  }
  function isHanging(el) {
    return /^hang-/.test(el.id);
  }
  // Every picture in the window other than the hanging ones has loaded.
  function windowShown() {
    var d = LE().canvas.document();
    return LE().state.currentName === 'Photos' && canvasImages().every(function (el) {
      return !inWindow(el) || isHanging(el) || (el.getAttribute('src') !== null && el.complete && el.ownerDocument === d);
    });
  }
  // The canvas pictures in the order they got their addresses.
  var given = [];

  T.test('the photo page opens with Next', function () {
    var d = LE().canvas.document();
    new MutationObserver(function (records) {
      records.forEach(function (r) {
        if (r.target.getAttribute('src') !== null && given.indexOf(r.target.id) < 0) {
          given.push(r.target.id);
        }
      });
    }).observe(d, { attributes: true, attributeFilter: ['src'], subtree: true });
    F.send(14240, { panelName: 'layout' });
    document.getElementById('ls-next-page').click();
    T.eq(LE().state.currentName, 'Photos');
    T.ok(inWindow(LE().canvas.document().getElementById('top-third')), 'the third column\'s photo is in the window');
    T.ok(!inWindow(LE().canvas.document().getElementById('stack-7')), 'the stack reaches below the window');
  });

  T.then('pictures whose server never answers hold no photo in the window back', function () {
    var d = LE().canvas.document();
    ['after-hang', 'top-third', 'stack-0'].forEach(function (id) {
      T.deepEq([id, d.getElementById(id).naturalWidth], [id, 40], 'drawn');
    });
    for (var h = 0; h < HANGING; h++) {
      var el = d.getElementById('hang-' + h);
      T.ok(el.getAttribute('src') !== null && !el.complete, 'hang-' + h + ' is still waiting for its server');
    }
  }, windowShown);

  T.then('the pictures in the window get their addresses before those further down', function () {
    var inside = canvasImages().filter(inWindow).map(function (el) { return el.id; });
    var firstOutside = given.findIndex(function (id) { return inside.indexOf(id) < 0; });
    var got = given.slice(0, firstOutside < 0 ? given.length : firstOutside);
    T.deepEq(got.slice().sort(), inside.slice().sort(), 'in the order ' + given.join(' '));
  }, windowShown);
})();
