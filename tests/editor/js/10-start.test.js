/* The start of a large project: every page indexed in the background with
 * the spinner turned between pages, the current page shown first. */
(function () {
  'use strict';
  var F = window.FakeProgram;
  var pages = [];
  for (var i = 0; i < 30; i++) {
    pages.push(Fx.page('Page ' + i, '<div class="qs-container">' + Fx.qsRow([3, 9]) + '</div><p>' + i + '</p>'));
  }
  F.configure({ model: Fx.model({ pages: pages, position: [7] }) });
  var LE = function () { return window.LoomsteadEditor; };
  // The framework's style sheets the canvas held when the spinner stopped:
  // before they load the engine draws nothing of the canvas and a click in
  // it reaches only its root.
  var sheetsAtStop = null;
  F.onDispatch = function (method) {
    if (method === 14105 && sheetsAtStop === null) {
      var links = LE().canvas.document().querySelectorAll('link[data-ls-fw]');
      sheetsAtStop = Array.prototype.filter.call(links, function (l) { return l.sheet !== null; }).length + ' of ' +
        links.length;
    }
  };
  // Settled once every page is indexed and the framework's style sheets
  // have loaded in the canvas.
  T.settled = function () {
    var loaded = 0;
    (LE() && LE().state && LE().state.pages || []).forEach(function (r) { loaded += r.doc ? 1 : 0; });
    var d = LE() && LE().canvas && LE().canvas.document();
    var sheets = d ? Array.prototype.filter.call(d.styleSheets, function (s) {
      return s.href && s.href.indexOf('framework/quernstone') >= 0;
    }).length : 0;
    return loaded === 30 && F.calls.some(function (c) { return c.method === 32101; }) && sheets === 8;
  };

  T.test('the current page first, then 32101 indexes the rest with 14104 between pages', function () {
    var order = F.calls.map(function (c) { return c.method; });
    T.ok(order.indexOf(14105) > order.indexOf(14106), 'spinner stopped after the current page');
    T.ok(order.indexOf(32101) > order.indexOf(14105), 'pages indexed after the spinner stopped');
    T.eq(LE().state.currentName, 'Page 7');
    T.ok(F.updates >= 2, '14104 sent ' + F.updates + ' times');
    var loaded = 0;
    LE().state.pages.forEach(function (r) { loaded += r.doc ? 1 : 0; });
    T.eq(loaded, 30);
    T.eq(JSON.parse(F.send(14237)).changes, false);
  });

  T.test('the spinner stops once the canvas has its style sheets', function () {
    T.eq(sheetsAtStop, '8 of 8');
  });

  T.test('the framework style sheets load in the canvas', function () {
    var d = LE().canvas.document();
    var sheets = Array.prototype.filter.call(d.styleSheets, function (s) { return s.href && s.href.indexOf('framework/quernstone') >= 0; });
    T.eq(sheets.length, 8, 'the eight components');
    var body = d.defaultView.getComputedStyle(d.body);
    T.eq(body.marginTop, '0px', 'essentials.css applies');
  });

  T.test('the breakpoint bar sets the canvas width; 14235 changes the framework style sheets', function () {
    LE().commands.addBreakpoint(700);
    var btn = document.querySelector('.ls-bp[data-key="700"]');
    T.ok(btn !== null, 'button for 700');
    btn.click();
    T.eq(LE().canvas.frame().style.width, '700px');
    T.eq(LE().canvas.document().documentElement.clientWidth, 700);
    document.querySelector('.ls-bp[data-key="base"]').click();
    T.eq(LE().canvas.frame().style.width, '100%');
    var m = JSON.parse(F.writeJson(F.model));
    m.frameworkComponents = ['essentials', 'typography'];
    F.send(14235, m);
    var links = Array.prototype.map.call(LE().canvas.document().querySelectorAll('link[data-ls-fw]'), function (l) { return l.getAttribute('href'); });
    T.deepEq(links, ['framework/quernstone/css/essentials.css', 'framework/quernstone/css/typography.css']);
    T.deepEq(LE().state.components, ['essentials', 'typography']);
  });

})();
