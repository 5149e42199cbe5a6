/* A new user's first minute, worked through by a script the editor page
 * carries (EditorFirstMinuteEndToEndTest): a new project, a Heading and a
 * Paragraph dragged from the Elements panel, a mobile-first project opened,
 * pages added and reordered as the page manager does. Each step that makes
 * a new project reloads the page, and the script with it: the step reached
 * is kept in window.name. At the end it writes what it saw to DONE_FILE. */
(function () {
  'use strict';
  var DONE_FILE = '@DONE_FILE@';
  var MOBILE_FIRST_PROJECT = '@MOBILE_FIRST_PROJECT@';

  function send(controller, method, params) {
    var envelope = { controller: controller, method: method };
    if (params !== undefined) {
      envelope.params = params;
    }
    return window.nativeApp.messageDispatch_(JSON.stringify(envelope));
  }
  function state() {
    var LE = window.LoomsteadEditor;
    return LE && LE.state && LE.state.started && LE.state.currentName !== null && window.nativeApp ? LE : null;
  }
  function mouse(target, type, x, y, doc) {
    var ev = doc.createEvent('MouseEvents');
    ev.initMouseEvent(type, true, true, doc.defaultView, 1, x, y, x, y, false, false, false, false, 0, null);
    target.dispatchEvent(ev);
  }
  // A palette item dragged onto the page's first column, as a hand does.
  function drag(LE, name) {
    LE.view.showPanel('elements');
    var item = document.querySelector(".ls-palette-item[data-item='" + name + "']");
    var cdoc = LE.canvas.document();
    var col = cdoc.querySelector('.qs-col') || cdoc.body;
    var from = item.getBoundingClientRect();
    var to = col.getBoundingClientRect();
    mouse(item, 'mousedown', from.left + 5, from.top + 5, document);
    for (var i = 1; i <= 8; ++i) {
      mouse(document, 'mousemove', from.left + 5 + i * 30, from.top + 5 + i * 20, document);
    }
    for (var j = 0; j < 4; ++j) {
      mouse(col, 'mousemove', to.left + 10 + j, to.top + 10 + j, cdoc);
    }
    mouse(col, 'mouseup', to.left + 12, to.top + 12, cdoc);
  }
  function pageNames() {
    var model = JSON.parse(send(10000, 10100, { html: false, editorData: false }));
    return model.pages.map(function (p) { return p.name; });
  }

  var seen = JSON.parse(window.name || '{"step":0}');
  var wait = setInterval(function () {
    var LE = state();
    if (!LE) {
      return;
    }
    clearInterval(wait);
    if (seen.step === 0) {
      seen.step = 1;
      window.name = JSON.stringify(seen);
      send(27000, 27102, { framework: 'quernstone' });
      send(27000, 27101);
    } else if (seen.step === 1) {
      drag(LE, 'Heading');
      drag(LE, 'Paragraph');
      seen.dragged = Array.prototype.filter.call(LE.state.currentPage().doc.querySelectorAll('.qs-col h2, .qs-col p'),
        function (el) { return /^(Heading|Write your text here\.)$/.test(el.textContent); }).length;
      seen.step = 2;
      window.name = JSON.stringify(seen);
      send(28000, 28103, { path: MOBILE_FIRST_PROJECT });
    } else if (seen.step === 2) {
      seen.step = 3;
      seen.mobileFirst = !!LE.state.settings.mobileFirst;
      window.name = JSON.stringify(seen);
      send(32000, 32103, { name: 'About' });
      send(32000, 32103, { name: 'Contact' });
      send(32000, 32105, { initial_pos: [2], new_pos: [0] });
      seen.pages = pageNames();
      setTimeout(function () {
        send(13000, 13111, { path: DONE_FILE, content: JSON.stringify(seen) });
      }, 500);
    }
  }, 50);
})();
