/* Hostile pages: scripts, event attributes, meta refresh, javascript:
 * addresses, <base>, frames and objects in page html, layouts and snippets
 * never run in the canvas and never reach nativeApp. */
(function () {
  'use strict';
  var F = window.FakeProgram;
  var WRITE = "parent.nativeApp.messageDispatch_('{\\x22controller\\x22:13000,\\x22method\\x22:13111,\\x22params\\x22:{\\x22path\\x22:\\x22/tmp/pwned\\x22,\\x22content\\x22:\\x22x\\x22}}')";
  var BODY = '<script>' + WRITE + '</script>' +
    '<img id="img" src="nonexistent.png" onerror="' + WRITE + '">' +
    '<a id="js" href="javascript:' + WRITE + '">link</a>' +
    '<a id="js2" href=" jav&#x09;ascript:' + WRITE + '">link2</a>' +
    '<form id="f" action="javascript:' + WRITE + '"><button id="b" type="submit" onclick="' + WRITE + '">go</button></form>' +
    '<iframe id="fr" srcdoc="<script>' + WRITE + '</script>"></iframe>' +
    '<object data="data:text/html,<script>' + WRITE + '</script>"></object>' +
    '<svg><script>' + WRITE + '</script><a href="javascript:' + WRITE + '"><text id="svgt">t</text></a>' +
    '<animate attributeName="href" values="javascript:' + WRITE + '"></animate></svg>' +
    '<div id="d" onmouseover="' + WRITE + '" style="height:20px">hover</div>' +
    '<details open ontoggle="' + WRITE + '"><summary>s</summary></details>';
  var HEAD = '<meta http-equiv="refresh" content="0;url=javascript:' + WRITE + '"><base href="javascript:' + WRITE + '//">' +
    '<script>' + WRITE + '</script>';
  F.configure({
    model: Fx.model({ pages: [Fx.page('Index', '<p>safe</p>'), { name: 'Evil', html: Fx.doc('Evil', BODY, HEAD), headerContent: '', pages: [] }] }),
    snippets: ['<!-- loomstead-snippet\nname: Evil snippet\ngroup: Bad\n-->\n<div class="x" onclick="' + WRITE + '"><script>' + WRITE + '</script><p>p</p></div>']
  });
  T.settleMs = 600;
  var LE = function () { return window.LoomsteadEditor; };
  function writes() {
    return F.calls.filter(function (c) { return c.method === 13111; }).length;
  }

  T.test('showing the hostile page dispatches nothing and leaves no active part in the canvas', function () {
    F.send(14231, { pageName: 'Evil' });
    var d = LE().canvas.document();
    T.eq(d.querySelectorAll('script, iframe, object, embed, meta[http-equiv="refresh"], animate').length, 0, 'no active elements');
    T.eq(d.querySelectorAll('base').length, 1, 'only the canvas\'s own base');
    T.ok(/^file:.*\/layout\/$/.test(d.querySelector('base').href), d.querySelector('base').href);
    Array.prototype.forEach.call(d.querySelectorAll('*'), function (el) {
      Array.prototype.forEach.call(el.attributes, function (a) {
        T.ok(a.name.indexOf('on') !== 0, 'no event attribute: ' + a.name);
        T.ok(!/javascript:/i.test(a.value.replace(/[\s\u0000-\u001f]/g, '')), 'no javascript: in ' + a.name);
      });
    });
    T.eq(d.querySelectorAll('.ls-inert-embed').length, 2, 'frame and object as placeholders');
    T.eq(writes(), 0);
  });

  T.test('clicking links and submitting forms in the canvas, also in preview, dispatches nothing', function () {
    var d = LE().canvas.document();
    var where = LE().canvas.frame().contentWindow.location.href;
    ['js', 'js2', 'b'].forEach(function (id) { d.getElementById(id).click(); });
    F.send(14228);
    ['js', 'js2', 'b'].forEach(function (id) { d.getElementById(id).click(); });
    var f = d.getElementById('f');
    if (f && f.requestSubmit) {
      f.requestSubmit();
    }
    F.send(14228);
    T.eq(writes(), 0);
    T.eq(LE().canvas.frame().contentWindow.location.href, where, 'the canvas did not navigate');
    T.eq(LE().canvas.document(), d, 'the same canvas document');
  });

  T.test('the page keeps its scripts for the model and the export', function () {
    var rec = LE().state.pages.get('Evil');
    T.ok(rec.doc.querySelectorAll('script').length >= 3, 'scripts kept in the tree');
    var a = JSON.parse(F.send(14225, (function () { var m = JSON.parse(F.writeJson(F.model)); m.export_path = '/x'; m.isPreview = false; return m; })()));
    T.ok(a.pages[1].html.indexOf('<script>parent.nativeApp') > 0, 'scripts in the export as the page had them');
  });

  T.test('a hostile snippet inserted into the page stays inert', function () {
    F.send(14231, { pageName: 'Index' });
    var item = LE().palette.snippetItems()[0];
    T.eq(item.name, 'Evil snippet');
    LE().selection.set(LE().state.currentPage().doc.querySelector('p'));
    T.ok(LE().palette.insertAtSelection(item), 'inserted');
    var d = LE().canvas.document();
    T.eq(d.querySelectorAll('script').length, 0);
    T.eq(d.querySelector('.x').getAttribute('onclick'), null);
    d.querySelector('.x').click();
    T.eq(writes(), 0);
  });

  T.test('nothing dispatched late (image errors, timers)', function () {
    T.eq(writes(), 0);
    T.eq(window.hacked, undefined);
  });
})();
