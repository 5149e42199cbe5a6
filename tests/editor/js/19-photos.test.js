/* The project's photos are files beside the pages: the canvas shows a
 * project photo by its page address when the page opens with it (as after a
 * reopen), a photo missing from the project shows as missing without
 * stopping the start, and the export answer keeps the addresses. A photo
 * far below the window is fetched only once scrolled near it, and then shown;
 * its page keeps its address all along. */
(function () {
  'use strict';
  var F = window.FakeProgram;
  var MISSING = 'images/' + new Array(65).join('0') + '.jpg';
  var body = '<div class="qs-container"><div class="qs-row"><div class="qs-col qs-span-12">' +
    '<img id="photo" src="' + window.TEST_PHOTO + '" alt="photo"><img id="gone" src="' + MISSING + '" alt="missing photo">' +
    '</div></div></div><div style="height: 5000px"></div>' +
    '<p><img id="far" src="' + window.TEST_PHOTO + '" alt="far photo"></p>';
  F.configure({ model: Fx.model({ pages: [Fx.page('Index', body)] }) });
  var LE = function () { return window.LoomsteadEditor; };
  function shown(id) {
    return LE().canvas.document().getElementById(id);
  }
  // A picture's load has ended, drawn or failed: the sign the later checks
  // wait for, however long a busy machine takes to read the file.
  function loaded(id) {
    var img = shown(id);
    return img !== null && img.getAttribute('src') !== null && img.complete;
  }

  T.test('the page opens with a project photo and one missing from the project', function () {
    T.eq(LE().state.currentName, 'Index');
    T.ok(shown('photo') !== null && shown('gone') !== null, 'both images are in the canvas');
  });
  T.test('a photo far below the window waits for its address until scrolled near it', function () {
    var far = shown('far');
    T.eq(far.getAttribute('src'), null, 'not fetched yet');
    T.eq(LE().state.currentPage().doc.getElementById('far').getAttribute('src'), window.TEST_PHOTO, 'the page keeps it');
    var top = far.getBoundingClientRect().top;
    T.ok(top > 2 * far.ownerDocument.defaultView.innerHeight, 'far below: ' + top);
    LE().canvasScroll.scrollBy(top);
  });
  T.then('the photo scrolled into view is shown', function () {
    T.eq(shown('far').getAttribute('src'), window.TEST_PHOTO);
    T.deepEq([shown('far').naturalWidth, shown('far').naturalHeight], [40, 30]);
    T.eq(shown('far').className, '', 'no longer held');
  }, function () { return loaded('far'); });
  T.then('the canvas shows the photo from its file; the missing one shows as missing', function () {
    var photo = shown('photo');
    T.eq(photo.getAttribute('src'), window.TEST_PHOTO);
    T.ok(photo.src.slice(-('/layout/' + window.TEST_PHOTO).length) === '/layout/' + window.TEST_PHOTO, photo.src);
    T.deepEq([photo.naturalWidth, photo.naturalHeight], [40, 30], 'the photo is drawn');
    T.eq(shown('gone').naturalWidth, 0, 'the missing photo has no picture');
  }, function () { return loaded('photo') && loaded('gone'); });

  T.test('the export answer refers to the photos by their addresses', function () {
    var m = JSON.parse(F.writeJson(F.model));
    m.export_path = '/tmp/out';
    m.isPreview = false;
    var a = JSON.parse(F.send(14225, m));
    var html = a.pages[0].html;
    T.eq(html.split('src="' + window.TEST_PHOTO + '"').length, 3, html);
    T.ok(html.indexOf('src="' + MISSING + '"') >= 0, html);
    T.ok(html.indexOf('data:') < 0, 'nothing inline');
  });
})();
