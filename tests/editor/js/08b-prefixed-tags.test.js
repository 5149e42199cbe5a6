/* Prefixed and namespaced tags (foo:script, svg:script, a second base...)
 * stay inert in the canvas, after a load and after copy and paste: the
 * sanitiser decides on the name after any prefix, the name the canvas copy
 * is made with. */
(function () {
  'use strict';
  var F = window.FakeProgram;
  var WRITE = "parent.nativeApp.messageDispatch_('{\\x22controller\\x22:13000,\\x22method\\x22:13111,\\x22params\\x22:{\\x22path\\x22:\\x22/tmp/pwned\\x22,\\x22content\\x22:\\x22x\\x22}}')";
  var ROWS = [
    { name: 'foo:script', html: '<foo:script>' + WRITE + '</foo:script>' },
    { name: 'FOO:SCRIPT', html: '<FOO:SCRIPT>' + WRITE + '</FOO:SCRIPT>' },
    { name: 'a:b:script', html: '<a:b:script>' + WRITE + '</a:b:script>' },
    { name: 'foo:iframe', html: '<foo:iframe src="index.html"></foo:iframe>' },
    { name: 'foo:frame', html: '<foo:frameset><foo:frame src="index.html"></foo:frame></foo:frameset>' },
    { name: 'foo:object', html: '<foo:object data="index.html"></foo:object>' },
    { name: 'foo:embed', html: '<foo:embed src="index.html">' },
    { name: 'foo:applet', html: '<foo:applet code="x.class"></foo:applet>' },
    { name: 'foo:base', html: '<foo:base href="https://example.invalid/">' },
    { name: 'foo:meta refresh', html: '<foo:meta http-equiv="refresh" content="0;url=about:blank">' },
    { name: 'foo:link import', html: '<foo:link rel="import" href="index.html">' },
    { name: 'foo:template', html: '<foo:template><p>t</p></foo:template>' },
    { name: 'svg foo:script', html: '<svg><foo:script>' + WRITE + '</foo:script></svg>' },
    { name: 'svg svg:script', html: '<svg><svg:script>' + WRITE + '</svg:script></svg>' },
    { name: 'svg foo:animate', html: '<svg><a><foo:animate attributeName="href" to="index.html"></foo:animate><text>t</text></a></svg>' },
    { name: 'svg foo:set', html: '<svg><a><foo:set attributeName="href" to="index.html"></foo:set><text>t</text></a></svg>' },
    { name: 'svg foreignObject foo:iframe', html: '<svg><foreignObject><foo:iframe src="index.html"></foo:iframe></foreignObject></svg>' },
    { name: 'math foo:script', html: '<math><foo:script>' + WRITE + '</foo:script></math>' },
    { name: 'prefixed event attribute', html: '<div class="pe" foo:onclick="' + WRITE + '" x:onmouseover="' + WRITE + '">d</div>' }
  ];
  // The canvas copy of a harmless prefixed tag keeps its content.
  var KEPT = '<o:p class="kept">word</o:p>';

  function host(html) {
    return '<div class="qs-container"><div class="qs-row"><div class="qs-col qs-span-12">' + html + '</div></div></div>';
  }
  F.configure({
    model: Fx.model({
      pages: [Fx.page('Clean', host('<p>clean</p>'))].concat(ROWS.map(function (r, i) {
        return Fx.page('P' + i, host(KEPT + r.html));
      }))
    })
  });
  T.settleMs = 400;
  var LE = function () { return window.LoomsteadEditor; };
  var ACTIVE = /^(script|iframe|frame|frameset|object|embed|applet|base|meta|link|template|animate|set|portal)$/;

  // What in the canvas body could run, load or navigate.
  function liveParts() {
    var d = LE().canvas.document();
    var found = [];
    Array.prototype.forEach.call(d.body.querySelectorAll('*'), function (el) {
      var name = String(el.localName).toLowerCase();
      if (ACTIVE.test(name)) {
        found.push(el.tagName);
      }
      Array.prototype.forEach.call(el.attributes, function (a) {
        var local = a.name.slice(a.name.lastIndexOf(':') + 1).toLowerCase();
        if (local.indexOf('on') === 0) {
          found.push(el.tagName + ' @' + a.name);
        }
      });
    });
    return found;
  }
  function writes() {
    return F.calls.filter(function (c) { return c.method === 13111; }).length;
  }
  function tree() {
    return LE().state.currentPage().doc;
  }

  T.table('a loaded page keeps prefixed tags inert', ROWS, function (row) {
    F.send(14231, { pageName: 'P' + ROWS.indexOf(row) });
    T.deepEq(liveParts(), [], 'nothing live');
    T.eq(LE().canvas.document().querySelectorAll('base').length, 1, 'only the canvas\'s own base');
    T.eq(LE().canvas.document().querySelector('.kept').textContent, 'word', 'harmless prefixed tags stay shown');
  });

  T.table('pasted prefixed tags stay inert', ROWS, function (row) {
    F.send(14231, { pageName: 'P' + ROWS.indexOf(row) });
    LE().selection.set(tree().querySelector('.qs-col'));
    T.eq(F.send(14204), '{"response":"done"}');
    F.send(14231, { pageName: 'Clean' });
    LE().selection.set(tree().querySelector('.qs-col'));
    F.send(14206);
    var pasted = tree().querySelectorAll('.qs-col').length;
    var live = liveParts();
    var bases = LE().canvas.document().querySelectorAll('base').length;
    F.send(14217); // the next row pastes into the clean page again
    T.eq(pasted, 2, 'pasted');
    T.deepEq(live, [], 'nothing live');
    T.eq(bases, 1, 'only the canvas\'s own base');
    T.eq(tree().querySelectorAll('.qs-col').length, 1, 'undone');
  });

  T.then('nothing dispatched late', function () {
    T.eq(writes(), 0);
    T.eq(window.hacked, undefined);
  });
})();
