/* The canvas shows a data: address under the program's own scheme, so that
 * the engine's load of its picture passes the program's gate; only
 * addresses are shown so. Text that happens to start with "data:" (a
 * field's value, a title, a data-* attribute) shows as typed: an input
 * whose value was "data: 42 rows" once showed "loomstead-inline: 42 rows".
 * The page itself keeps every value as it came. */
(function () {
  'use strict';
  var F = window.FakeProgram;
  var XLINK = 'http://www.w3.org/1999/xlink';
  var DOT = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==';
  var GATED = 'loomstead-inline:' + DOT.slice('data:'.length);
  var ROWS = [
    // Addresses: under the gate's scheme.
    { name: 'an img src', id: 'img', attr: 'src', value: DOT, shown: GATED },
    { name: 'an img srcset', id: 'img', attr: 'srcset', value: DOT + ' 1x', shown: GATED + ' 1x' },
    { name: 'a poster', id: 'video', attr: 'poster', value: DOT, shown: GATED },
    { name: 'a background', id: 'table', attr: 'background', value: DOT, shown: GATED },
    { name: 'a link\'s href', id: 'a', attr: 'href', value: DOT, shown: GATED },
    { name: 'an address with blanks and capitals before it', id: 'td', attr: 'background', value: ' DATA:' +
      DOT.slice(5), shown: GATED },
    { name: 'an SVG image\'s href', id: 'svgimage', attr: 'href', value: DOT, shown: GATED },
    { name: 'an SVG image\'s xlink:href', id: 'svgxlink', attr: 'xlink:href', value: DOT, shown: GATED },
    { name: 'an feImage\'s href', id: 'feimage', attr: 'href', value: DOT, shown: GATED },
    { name: 'a style\'s url()', id: 'styled', attr: 'style', value: 'background-image: url(' + DOT + ')',
      shown: 'background-image: url(' + GATED + ')' },
    // Text: as typed.
    { name: 'an input\'s value', id: 'input', attr: 'value', value: 'data: 42 rows' },
    { name: 'a placeholder', id: 'input', attr: 'placeholder', value: 'data: placeholder' },
    { name: 'a title', id: 'img', attr: 'title', value: 'data: title' },
    { name: 'an alt', id: 'img', attr: 'alt', value: 'data: alt' },
    { name: 'a data-* attribute', id: 'styled', attr: 'data-note', value: 'data:image/png;base64,AAAA' },
    { name: 'a content', id: 'span', attr: 'content', value: 'data: content' },
    { name: 'an aria-label', id: 'a', attr: 'aria-label', value: 'data: label' },
    { name: 'a textarea\'s placeholder', id: 'textarea', attr: 'placeholder', value: DOT }
  ];
  var ELEMENTS = {
    img: '<img id="img"%>', video: '<video id="video"%></video>', table: '<table id="table"%><tr>' +
      '<td id="td"%>cell</td></tr></table>', a: '<a id="a"%>link</a>', input: '<input id="input"%>',
    styled: '<div id="styled"%>styled</div>', span: '<span id="span"%>span</span>',
    textarea: '<textarea id="textarea"%></textarea>',
    svgimage: '<svg width="20" height="20"><image id="svgimage"% width="1" height="1"/>' +
      '<image id="svgxlink"% width="1" height="1"/><filter id="f"><feImage id="feimage"%/></filter></svg>'
  };
  function escaped(v) {
    return v.replace(/&/g, '&amp;').replace(/"/g, '&quot;');
  }
  // Each element's attributes from the rows, in its % mark.
  var body = Object.keys(ELEMENTS).map(function (key) {
    var html = ELEMENTS[key];
    return html.replace(/ id="([a-z]+)"%/g, function (all, id) {
      return ' id="' + id + '"' + ROWS.filter(function (r) { return r.id === id; }).map(function (r) {
        return ' ' + r.attr + '="' + escaped(r.value) + '"';
      }).join('');
    });
  }).join('');
  F.configure({ model: Fx.model({ pages: [Fx.page('Index', body)] }) });
  var LE = function () { return window.LoomsteadEditor; };
  function valueIn(d, row) {
    var el = d.getElementById(row.id);
    if (!el) {
      return null;
    }
    return row.attr === 'xlink:href' ? el.getAttributeNS(XLINK, 'href') : el.getAttribute(row.attr);
  }

  ROWS.forEach(function (row) {
    T.then('the canvas shows ' + row.name + (row.shown ? ' under the gate\'s scheme' : ' as typed'), function () {
      T.eq(valueIn(LE().canvas.document(), row), row.shown || row.value);
      T.eq(valueIn(LE().state.currentPage().doc, row), row.value, 'the page keeps it');
    }, function () {
      // A picture's address waits until the picture comes near the window.
      return valueIn(LE().canvas.document(), row) !== null;
    });
  });
  T.test('the field shows its value as typed', function () {
    T.eq(LE().canvas.document().getElementById('input').value, 'data: 42 rows');
  });
})();
