/* The view: the editor's chrome (breakpoint bar, panels, canvas, notices),
 * preview mode, and the wiring from state changes to what is shown. */
(function (LE) {
  'use strict';
  var S = LE.state;
  var Sel = LE.selection;
  var h = LE.dom.h;

  var built = false;
  var bar = null;
  var noticeEl = null;
  var confirmEl = null;
  var formatBar = null;
  var app = null;
  var noticeTimer = null;
  var shownWidth = null;   // the canvas width the breakpoint bar last set
  var warned = new WeakMap();  // overflowing row -> its columns when told

  function bpLabel(key) {
    if (key === 'base') {
      return S.settings.breakpoints.length ? (S.settings.mobileFirst ? 'Base (narrow)' : 'Base (wide)') : 'Page';
    }
    return (S.settings.mobileFirst ? '\u2265 ' : '\u2264 ') + key + ' px';
  }

  function renderBar() {
    if (!bar || !S.settings) {
      return;
    }
    LE.dom.clear(bar);
    var keys = ['base'].concat(S.settings.breakpoints.map(String));
    if (keys.indexOf(S.editKey) < 0) {
      S.editKey = 'base';
    }
    if (!S.settings.mobileFirst) {
      keys = ['base'].concat(S.settings.breakpoints.slice().reverse().map(String));
    }
    keys.forEach(function (k) {
      bar.appendChild(h('button', { type: 'button', className: 'ls-bp' + (k === S.editKey ? ' ls-active' : ''),
        'data-key': k, text: bpLabel(k), onclick: function () { View.setEditKey(k); } }));
    });
    bar.appendChild(h('span', { className: 'ls-page-name', text: S.currentName === null ? '' : S.currentName }));
    // The canvas always shows the width of the highlighted breakpoint (also
    // after a load or an undo put the bar back on another one).
    var want = LE.grid.widthFor(S.editKey, S.settings);
    if (want !== shownWidth) {
      shownWidth = want;
      LE.canvas.setWidth(want);
    }
  }

  function pageOrder(model) {
    return JSON.stringify(LE.project.pageList(model).map(function (p) { return [p.name, p.position]; }));
  }

  // The format bar always holds its place beside the breakpoints: were it
  // shown only during a text edit, the canvas would move down under the
  // pointer as the edit starts and back as it ends. Outside an edit its
  // controls are off.
  function renderFormatBar() {
    if (!formatBar) {
      return;
    }
    var off = !LE.textEdit.isEditing();
    Array.prototype.forEach.call(formatBar.querySelectorAll('button, input'), function (control) {
      control.disabled = off;
    });
  }

  function onState(what, detail) {
    if (!built) {
      return;
    }
    switch (what) {
      case 'page':
        LE.canvas.render();
        renderBar();
        LE.panels.render();
        break;
      case 'tree':
        // Only what the entry touched is copied again.
        if (!LE.textEdit.isEditing()) {
          LE.canvas.update(detail);
        }
        renderBar();
        LE.panels.render();
        break;
      case 'grid':
        // The grid's rules; the columns it rewrote come as 'tree'.
        LE.canvas.applyStyles();
        LE.overlay.update();
        renderBar();
        LE.panels.render();
        break;
      case 'styles':
        LE.canvas.applyStyles();
        LE.overlay.update();
        if (LE.panels.current() !== 'properties') {
          LE.panels.render();
        }
        break;
      case 'selection':
        LE.overlay.update();
        LE.panels.render();
        break;
      case 'pages':
      case 'snippets':
        LE.panels.render();
        renderBar();
        break;
      case 'framework':
        LE.canvas.refreshFramework();
        break;
      case 'wireframe':
        LE.canvas.refreshFramework();
        LE.panels.render();
        break;
      case 'editing':
        renderFormatBar();
        break;
      default:
        break;
    }
  }

  var View = {
    build: function (doc) {
      if (built) {
        return;
      }
      var waiting = doc.getElementById('ls-not-started');
      if (waiting) {
        waiting.style.display = 'none';
      }
      bar = h('div', { id: 'ls-bpbar' });
      formatBar = h('div', { id: 'ls-format' }, [
        h('button', { type: 'button', text: 'Bold', onmousedown: function (ev) { ev.preventDefault(); LE.textEdit.format('bold'); } }),
        h('button', { type: 'button', text: 'Italic', onmousedown: function (ev) { ev.preventDefault(); LE.textEdit.format('italic'); } }),
        h('input', { type: 'text', id: 'ls-link-address', placeholder: 'https://', title: 'Address for Link' }),
        h('button', { type: 'button', text: 'Link', onmousedown: function (ev) { ev.preventDefault(); LE.textEdit.format('link'); } })
      ]);
      noticeEl = h('div', { id: 'ls-notice', style: 'display: none' });
      confirmEl = h('div', { id: 'ls-confirm', style: 'display: none' });
      var side = h('div', { id: 'ls-side' });
      var stage = h('div', { id: 'ls-stage' });
      app = h('div', { id: 'ls-app' }, [
        h('div', { id: 'ls-toolbar' }, [bar, formatBar]),
        h('div', { id: 'ls-main' }, [side, stage])
      ]);
      doc.body.appendChild(app);
      renderFormatBar();
      LE.panels.build(side);
      LE.canvas.create(stage);
      // Notices lie over the canvas, so that nothing in the panels moves
      // under the pointer when one comes or goes.
      stage.appendChild(h('div', { id: 'ls-notices' }, [noticeEl, confirmEl]));
      LE.keys.attach(doc);
      LE.drag.attach(doc);
      S.onChange(onState);
      // The page manager reorders pages without a page event; the list is
      // read again when the editor gets the focus back from it. The panel is
      // drawn again only when the list changed: the focus also comes back
      // from the canvas, on the click into a field, which a redraw would
      // take away from under the pointer.
      window.addEventListener('focus', function () {
        if (S.started && !S.busy && S.panel === 'layout' && LE.bus.depth() === 0) {
          var m = LE.bus.getPageTree();
          if (m && (!S.model || pageOrder(m) !== pageOrder(S.model))) {
            LE.pages.follow();
          }
        }
      });
      built = true;
    },
    isBuilt: function () {
      return built;
    },
    // Copies the whole page anew, or only node when given.
    render: function (node) {
      if (built) {
        if (node) {
          LE.canvas.refresh(node);
        } else {
          LE.canvas.render(true);
        }
        renderBar();
        LE.panels.render();
      }
    },
    renderPanels: function () {
      LE.panels.render();
    },
    showPanel: function (name) {
      LE.panels.show(name);
    },
    setEditKey: function (key) {
      S.editKey = key;
      shownWidth = null;
      renderBar();
      LE.panels.render();
    },
    setPreview: function (on) {
      if (LE.textEdit.isEditing()) {
        LE.textEdit.end();
      }
      LE.drag.cancel();
      if (on) {
        Sel.clear();
      }
      app.classList.toggle('ls-preview', on);
      var d = LE.canvas.document();
      if (d && d.documentElement) {
        d.documentElement.classList.toggle('ls-preview', on);
      }
      LE.overlay.update();
    },
    startTextEdit: function (node) {
      return LE.textEdit.start(node);
    },
    isEditingText: function () {
      return LE.textEdit.isEditing();
    },
    endTextEdit: function () {
      return LE.textEdit.end();
    },
    // Text typed into a property field or an open text edit, taken into
    // the page before the program saves or asks what the page holds.
    commitTyping: function () {
      LE.panels.commitTyped();
      LE.textEdit.commit();
    },
    holdsTyping: function () {
      return LE.textEdit.holdsTyping() || LE.panels.holdsTyped();
    },
    notice: function (text) {
      if (!noticeEl) {
        return;
      }
      noticeEl.textContent = text;
      noticeEl.style.display = 'block';
      if (noticeTimer !== null) {
        clearTimeout(noticeTimer);
      }
      noticeTimer = setTimeout(function () {
        noticeTimer = null;
        noticeEl.style.display = 'none';
      }, 6000);
    },
    confirmBar: function (text, yes) {
      LE.dom.clear(confirmEl);
      confirmEl.appendChild(h('span', { text: text }));
      confirmEl.appendChild(h('button', { type: 'button', text: 'Insert', onclick: function () { confirmEl.style.display = 'none'; yes(); } }));
      confirmEl.appendChild(h('button', { type: 'button', text: 'Cancel', onclick: function () { confirmEl.style.display = 'none'; } }));
      confirmEl.style.display = 'block';
    },
    fixedBreakpoints: function () {
      LE.bus.alert('FIXED_BREAKPOINTS_CLICK', 'Bootstrap 2 has four fixed breakpoints (480, 767, 979 and 1200 pixels); they cannot be changed.');
    },
    removeBreakpoint: function (w) {
      LE.bus.alert('INTERACTION_BREAKPOINT_ALERT', 'Removing the breakpoint at ' + w + ' px drops the column values set for it on every page.');
      LE.commands.removeBreakpoint(w);
      if (S.editKey === String(w)) {
        View.setEditKey('base');
      }
    },
    // After a grid change by the user: rows whose spans no longer fit. The
    // user is told once per row, and again only when that row changed.
    afterGridEdit: function () {
      var rec = S.currentPage();
      var fresh = 0;
      var grid = JSON.stringify([S.settings.maxColumns, S.settings.breakpoints]);
      S.pages.forEach(function (r) {
        if (r.doc) {
          LE.grid.overflowingRows(r.doc, S.settings).forEach(function (row) {
            var cols = grid + Array.prototype.map.call(row.children, function (c) { return c.getAttribute('class') || ''; }).join('|');
            if (warned.get(row) !== cols) {
              warned.set(row, cols);
              fresh += 1;
            }
          });
        }
      });
      if (fresh && rec) {
        LE.bus.alert('GRID_SPANS_CHANGE', 'Some rows now hold columns whose spans and offsets add up to more than ' +
          S.settings.maxColumns + ' columns; they wrap onto a new line.');
      }
    }
  };

  LE.view = View;
})(window.LoomsteadEditor);
