/* A style sheet of the page that never comes in (here one without an
 * address: no engine loads it, nor tells that it failed) does not hold the
 * page's photos back: the canvas once waited for every style sheet before
 * it fetched a near photo. */
(function () {
  'use strict';
  var F = window.FakeProgram;
  var head = '<link rel="stylesheet" title="never">';
  F.configure({ model: Fx.model({ pages: [{ name: 'Index', headerContent: '', pages: [],
    html: Fx.doc('Index', '<p><img id="photo" src="' + window.TEST_PHOTO + '" alt="photo"></p>', head) }] }) });
  var LE = function () { return window.LoomsteadEditor; };
  function photo() {
    return LE().canvas.document().getElementById('photo');
  }

  T.test('the page\'s style sheet is in the canvas and never loads', function () {
    var link = LE().canvas.document().querySelector('link[title="never"]');
    T.ok(link !== null, 'the link is copied');
    T.eq(link.sheet, null, 'no sheet');
  });
  T.then('the photo is shown all the same', function () {
    T.eq(photo().getAttribute('src'), window.TEST_PHOTO);
    T.deepEq([photo().naturalWidth, photo().naturalHeight], [40, 30], 'drawn');
  }, function () { return photo() !== null && photo().getAttribute('src') !== null && photo().complete; });
})();
