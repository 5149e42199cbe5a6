/* The kinds of picture a chosen file may be, by its content: the five kinds
 * of raster by their first bytes, and an SVG by its start as a browser reads
 * it (its root svg in the SVG namespace). An SVG was "not an image"; an
 * .svgz is refused with its reason before anything is sent. */
(function () {
  'use strict';
  var F = window.FakeProgram;
  F.configure({ model: Fx.model({ pages: [Fx.page('Index', '<img id="logo" src="old.png" alt="">')] }) });
  var LE = function () { return window.LoomsteadEditor; };
  function bytesOf(text) {
    var out = new Uint8Array(text.length);
    for (var i = 0; i < text.length; i++) {
      out[i] = text.charCodeAt(i) & 0xff;
    }
    return out;
  }
  function utf16(text, bigEndian) {
    var out = bigEndian ? '\xfe\xff' : '\xff\xfe';
    for (var i = 0; i < text.length; i++) {
      out += bigEndian ? '\0' + text.charAt(i) : text.charAt(i) + '\0';
    }
    return out;
  }
  var SVG = 'image/svg+xml';
  var LOGO = '<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8"><rect width="8" height="8"/></svg>';
  T.table('a file\'s kind by its content', [
    { name: 'png', text: '\x89PNG\r\n\x1a\n\0\0\0\rIHDR', type: 'image/png' },
    { name: 'jpeg', text: '\xff\xd8\xff\xe0', type: 'image/jpeg' },
    { name: 'gif', text: 'GIF89a', type: 'image/gif' },
    { name: 'webp', text: 'RIFF\0\0\0\0WEBPVP8 ', type: 'image/webp' },
    { name: 'bmp', text: 'BM\0\0', type: 'image/bmp' },
    { name: 'svg', text: LOGO, type: SVG },
    { name: 'svg after a byte order mark, a declaration, comments and blanks',
      text: '\xef\xbb\xbf<?xml version="1.0" encoding="UTF-8"?>\n<!-- tool -->\n<?xml-stylesheet href="a.css"?>\r\n' + LOGO,
      type: SVG },
    { name: 'svg after a document type', text: '<!DOCTYPE svg PUBLIC "-//W3C//DTD SVG 1.1//EN" ' +
      '"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd">\n' + LOGO, type: SVG },
    { name: 'svg whose namespace is an entity of its document type',
      text: '<!DOCTYPE svg [\n<!ENTITY ns_svg "http://www.w3.org/2000/svg">\n<!-- ]> -->\n<!ENTITY ns_x "&#104;ttp://x/">\n]>\n' +
        '<svg version="1.1" xmlns="&ns_svg;" xmlns:x="&ns_x;"/>', type: SVG },
    { name: 'svg with a prefix', text: '<svg:svg xmlns:svg="http://www.w3.org/2000/svg"/>', type: SVG },
    { name: 'svg with its namespace last, across lines',
      text: '<svg\n width="1"\n xmlns:xlink="http://www.w3.org/1999/xlink"\n xmlns = \'http://www.w3.org/2000/svg\'>', type: SVG },
    { name: 'svg in UTF-16, little endian', text: utf16('<?xml version="1.0"?>' + LOGO, false), type: SVG },
    { name: 'svg in UTF-16, big endian', text: utf16(LOGO, true), type: SVG },
    { name: 'svg without the namespace', text: '<svg width="8" height="8"/>', type: null },
    { name: 'svg of another namespace', text: '<svg xmlns="http://www.w3.org/2000/svg/"/>', type: null },
    { name: 'svg whose namespace is an entity never declared', text: '<svg xmlns="&ns_svg;"/>', type: null },
    { name: 'html holding an svg', text: '<!DOCTYPE html><html><svg xmlns="http://www.w3.org/2000/svg"/></html>',
      type: null },
    { name: 'a declaration after a blank', text: ' <?xml version="1.0"?>' + LOGO, type: null },
    { name: 'text', text: 'just some words', type: null },
    { name: 'compressed', text: '\x1f\x8b\x08\0', type: null },
    { name: 'empty', text: '', type: null }
  ], function (row) {
    T.eq(LE().panels.imageType(bytesOf(row.text)), row.type);
  });

  var notices = [];
  var shownNotice = null;
  var done = 0;
  T.test('chosen files (1): an SVG, an .svgz and an SVG without its namespace', function () {
    shownNotice = LE().view.notice;
    LE().view.notice = function (text) {
      notices.push(text);
      return shownNotice.apply(this, arguments);
    };
    var logo = LE().state.currentPage().doc.getElementById('logo');
    LE().panels.useImageFile(logo, new Blob([bytesOf('\x1f\x8b\x08\0\0\0\0\0\0\x03')], { type: '' }), function () {
      done += 1;
      LE().panels.useImageFile(logo, new Blob([bytesOf('<svg width="8" height="8"/>')], { type: '' }), function () {
        done += 1;
        LE().panels.useImageFile(logo, new Blob([bytesOf(LOGO)], { type: '' }), function () { done += 1; });
      });
    });
  });
  T.then('chosen files (2): the SVG is taken as it came, the others are refused with their reasons', function () {
    LE().view.notice = shownNotice;
    T.deepEq(notices, ['That file is compressed, as an .svgz is: browsers do not show a compressed SVG from a web ' +
      'site\'s folder. Save it as a plain .svg and choose that.', 'That SVG\'s root element is not in the SVG ' +
      'namespace (xmlns="http://www.w3.org/2000/svg"): browsers do not show it.']);
    var src = LE().state.currentPage().doc.getElementById('logo').getAttribute('src');
    T.ok(/^images\//.test(src), src);
    T.eq(atob(F.images[src.slice('images/'.length)]), LOGO, 'its bytes');
  }, function () { return done === 3; });
})();
