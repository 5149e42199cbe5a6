/* messageReceiver: one table from page method code to handler and safe
 * reply. Every handler is wrapped: an exception gives the code's safe reply
 * and a log line, and the answer is always a string. */
(function (LE) {
  'use strict';
  var U = LE.util;
  var S = LE.state;
  var H = LE.history;
  var Sel = LE.selection;
  var Clip = LE.clipboard;

  var lastExportFlat = false;

  function view() {
    return LE.view || null;
  }

  function editingText() {
    var v = view();
    return !!(v && v.isEditingText && v.isEditingText());
  }

  function viewReady() {
    var v = view();
    return S.started && !S.preview && !!(v && v.isBuilt && v.isBuilt());
  }

  function reply(obj) {
    return JSON.stringify(obj);
  }

  function response(b) {
    return reply({ response: !!b });
  }

  function objectParams(text) {
    var p = U.parseObject(text);
    if (p.error) {
      throw new Error('params ' + p.error);
    }
    return p.value;
  }

  var SAFE_MODEL = function (text) { return typeof text === 'string' ? text : ''; };
  var SAFE_FALSE = function () { return response(false); };
  var SAFE_TEXT = function () { return reply({ response: '' }); };
  var SAFE_NONE = function () { return ''; };
  var SAFE_EXPORT = function () { return reply({ error: 'the editor could not answer the export' }); };

  // Changes are refused while a command is half way (a nested call) or a
  // long operation runs.
  function canChange() {
    return S.started && !H.isRunning() && S.busy === 0;
  }

  var T = {};
  function on(code, safe, run, always) {
    T[code] = { safe: safe, run: run, always: !!always };
  }

  // Text typed and not yet taken into the page (an open text edit, a
  // property field) is taken in before the program learns what the page
  // holds: what the canvas and the panels show is what is handed over.
  // While a command is half way or a long operation runs it cannot be taken
  // in; it then counts as a change, so that nothing is closed over it.
  function takeTyping() {
    var v = view();
    if (v && v.commitTyping && canChange()) {
      LE.bus.asNotices(function () {
        v.commitTyping();
      });
    }
    return !!(v && v.holdsTyping && v.holdsTyping());
  }

  // The program's Save, its tool-bar button and Revert follow what the page
  // holds: it is told each time that flips (an edit, an undo or a redo,
  // typing begun or taken back, a save written), never asked, so that
  // asking takes nothing typed in and no command waits for a menu to learn
  // it.
  var toldChanges = null;
  function tellChanges() {
    if (!S.started) {
      return;
    }
    var v = view();
    var changes = S.hasUnsavedChanges() || !!(v && v.holdsTyping && v.holdsTyping());
    if (changes !== toldChanges) {
      toldChanges = changes;
      try {
        LE.bus.showChanges(changes);
      } catch (e) {
        LE.log.error('the program was not told of the changes: ' + e.message);
      }
    }
  }
  S.onChange(tellChanges);

  // 14201 without params: {"changes": whether the page holds a change its
  // last answer did not carry}; the program sends the model only then.
  // With the model: the model with the page's state merged in.
  var SAFE_LOAD = function (text) {
    return text === undefined ? reply({ changes: S.started }) : SAFE_MODEL(text);
  };
  on(14201, SAFE_LOAD, function (text) {
    var typing = takeTyping();
    if (text === undefined) {
      return reply({ changes: S.hasUnansweredChanges() || typing });
    }
    var m = LE.project.merge(text, S.contribution());
    if (m.problem) {
      LE.log.error('model not merged: ' + m.problem);
    } else {
      S.handedOver();
    }
    S.answeredRevision = S.revision;
    S.answeredExtraChanges = S.extraChanges;
    return m.pieces;
  });

  on(14202, SAFE_NONE, function (text) {
    var snip = LE.snippets ? LE.snippets.parse(typeof text === 'string' ? text : '') : null;
    if (!snip) {
      LE.log.warn('a snippet file is not in the snippet format; it was skipped');
      return '';
    }
    S.snippets.push(snip);
    S.notify('snippets');
    return '';
  }, true);

  on(14203, SAFE_NONE, function (text) {
    var p = objectParams(text);
    if (typeof p.elementsCss !== 'string') {
      throw new Error('"elementsCss" is not a text');
    }
    LE.commands.takeElementsCss(p.elementsCss);
    return '';
  });

  function textAction(act) {
    return function () {
      if (editingText()) {
        return reply({ response: '' });
      }
      if (!canChange()) {
        return reply({ response: '' });
      }
      return reply({ response: act() ? 'done' : '' });
    };
  }
  on(14204, SAFE_TEXT, textAction(function () { return Clip.copy(); }));
  on(14205, SAFE_TEXT, textAction(function () { return Clip.cut(); }));
  on(14206, SAFE_TEXT, textAction(function () { return Clip.paste(); }));
  on(14222, SAFE_TEXT, textAction(function () {
    var n = Sel.get();
    if (!n) {
      return false;
    }
    var next = n.nextElementSibling || n.previousElementSibling || n.parentNode;
    LE.commands.remove([n], 'Delete');
    Sel.set(next);
    return true;
  }));

  on(14207, SAFE_NONE, function () {
    if (canChange() && !editingText()) {
      Clip.duplicate();
    }
    return '';
  });
  on(14208, SAFE_NONE, function () {
    var v = view();
    if (canChange() && v && v.startTextEdit && Sel.get()) {
      v.startTextEdit(Sel.get());
    }
    return '';
  });

  // State queries: pure and cheap, nine of them run before every shortcut.
  on(14209, SAFE_FALSE, function () { return response(editingText() || (viewReady() && !!Sel.get())); });
  on(14210, SAFE_FALSE, function () { return response(editingText() || (viewReady() && !!Sel.get())); });
  on(14211, SAFE_FALSE, function () { return response(editingText() || (viewReady() && Clip.canPaste())); });
  on(14212, SAFE_FALSE, function () {
    var n = Sel.get();
    return response(!editingText() && viewReady() && !!n && n.nodeType === 1);
  });
  on(14213, SAFE_FALSE, function () {
    return response(!editingText() && viewReady() && LE.grid.isTextElement(Sel.get()));
  });
  on(14214, SAFE_FALSE, function () { return response(editingText()); });
  on(14215, SAFE_FALSE, function () { return response(viewReady()); });
  on(14216, SAFE_FALSE, function () { return response(viewReady() && Sel.hasParents()); });
  on(14219, SAFE_FALSE, function () { return response(!editingText() && viewReady() && H.canUndo()); });
  on(14220, SAFE_FALSE, function () { return response(!editingText() && viewReady() && H.canRedo()); });

  on(14217, SAFE_NONE, function () {
    if (canChange() && !editingText()) {
      H.undo();
    }
    return '';
  });
  on(14218, SAFE_NONE, function () {
    if (canChange() && !editingText()) {
      H.redo();
    }
    return '';
  });

  on(14221, SAFE_NONE, function () {
    LE.log.info('project saved');
    return '';
  }, true);

  // 14223: a wireframe applied. The unknown-wireframe form (with "path")
  // changes nothing.
  on(14223, SAFE_MODEL, function (text) {
    var p = U.parseObject(text);
    if (p.error) {
      LE.log.error('wireframe model ' + p.error);
      return text;
    }
    var m = p.value;
    if (U.has(m, 'path')) {
      return text;
    }
    var next = {
      file: U.str(m, 'wireframe_file', ''),
      csspath: U.str(m, 'wireframe_csspath', ''),
      cssfullpath: U.str(m, 'wireframe_cssfullpath', '')
    };
    if (!U.sameJson(next, S.wireframe)) {
      S.wireframe = next;
      S.extraChanges += 1;
      S.notify('wireframe');
    }
    return LE.project.merge(text, S.contribution()).pieces;
  });

  on(14225, SAFE_EXPORT, function (text) {
    var req = objectParams(text);
    lastExportFlat = LE.exporter.isFlat(req);
    var count = 0;
    S.busy += 1;
    try {
      var answer = LE.exporter.pagesAnswer(req, function (name, given) {
        count += 1;
        if (count % 10 === 0 && LE.bus.available()) {
          LE.bus.updateLoading();
        }
        var rec = S.pages.get(name);
        return rec && rec.needsHandOver() ? rec.currentHtml() : given;
      }, S.settings, S.elementsCss);
      return U.jsonPieces(answer);
    } finally {
      S.busy -= 1;
    }
  });

  on(14226, SAFE_NONE, function () {
    LE.pages.follow();
    return '';
  });

  on(14228, SAFE_NONE, function () {
    var v = view();
    S.preview = !S.preview;
    if (v && v.setPreview) {
      v.setPreview(S.preview);
    }
    return '';
  });

  // 14229: a page to load. During the page's own 32101 call it is a
  // background page; otherwise it becomes the current one.
  on(14229, SAFE_NONE, function (text) {
    var p = objectParams(text);
    var name = U.str(p, 'pageName', null);
    if (name === null) {
      throw new Error('14229 without "pageName"');
    }
    var current = !LE.pages.indexing();
    LE.pages.load(name, U.str(p, 'pagePath', ''), current);
    if (current) {
      LE.pages.follow();
    }
    return '';
  });

  on(14230, SAFE_NONE, function (text) {
    LE.pages.drop(U.str(objectParams(text), 'pageName', null));
    LE.pages.follow();
    return '';
  });

  on(14231, SAFE_NONE, function (text) {
    var name = U.str(objectParams(text), 'pageName', null);
    LE.pages.load(name, null, true);
    LE.pages.follow();
    return '';
  });

  on(14232, SAFE_NONE, function (text) {
    var p = objectParams(text);
    LE.pages.add(U.str(p, 'pageName', null), U.str(p, 'pagePath', ''));
    return '';
  });

  on(14233, SAFE_NONE, function (text) {
    var p = objectParams(text);
    LE.pages.rename(U.str(p, 'oldName', null), U.str(p, 'newName', null));
    LE.pages.follow();
    return '';
  });

  on(14234, SAFE_EXPORT, function (text) {
    var req = objectParams(text);
    lastExportFlat = LE.exporter.isFlat(req);
    return reply(LE.exporter.settingsAnswer(req, S.settings, S.settings.framework === 'bootstrap2'));
  });

  on(14235, SAFE_NONE, function (text) {
    var m = objectParams(text);
    var comps = U.arr(m, 'frameworkComponents');
    if (comps) {
      var s = LE.grid.readSettings({ framework: S.settings.framework, frameworkComponents: comps });
      S.components = s.components;
      S.settings.components = s.components.slice();
    }
    if (S.model) {
      ['layout_name', 'useFlatModel', 'frameworkComponents'].forEach(function (k) {
        if (U.has(m, k)) {
          S.model[k] = U.clone(m[k]);
        }
      });
    }
    S.notify('framework');
    return '';
  });

  on(14236, SAFE_EXPORT, function () {
    var root = LE.bus.workingFolder();
    if (!root) {
      return SAFE_EXPORT();
    }
    var fw = S.settings.framework;
    var texts = [];
    for (var i = 0; i < S.components.length; i++) {
      var path = root + '/editor/layout/framework/' + fw + '/css/' + S.components[i] + '.css';
      var t = LE.bus.readFile(path);
      if (t === null) {
        LE.log.error('framework style sheet missing: ' + path);
        return reply({ error: 'framework style sheet missing: ' + S.components[i] });
      }
      texts.push(t);
    }
    return reply(LE.exporter.stylesheetsAnswer(texts, S.settings, lastExportFlat));
  });

  on(14237, function () { return reply({ changes: true }); }, function () {
    var typing = takeTyping();
    return reply({ changes: S.hasUnsavedChanges() || typing });
  }, true);

  on(14238, SAFE_NONE, function () {
    if (S.answeredRevision !== null) {
      S.savedRevision = S.answeredRevision;
      S.savedExtraChanges = S.answeredExtraChanges;
    }
    return '';
  }, true);

  on(14239, SAFE_NONE, function () {
    LE.pages.allSent();
    LE.pages.follow();
    return '';
  });

  on(14240, SAFE_NONE, function (text) {
    var name = U.str(objectParams(text), 'panelName', '');
    var v = view();
    if (['layout', 'elements', 'properties'].indexOf(name) < 0) {
      throw new Error('unknown panel "' + name + '"');
    }
    if (v && v.showPanel && !S.preview) {
      v.showPanel(name);
    }
    return '';
  });

  on(14241, function () { return reply({ selectionParents: [] }); }, function () {
    return reply({ selectionParents: viewReady() ? Sel.parentLabels() : [] });
  });

  on(14242, SAFE_NONE, function (text) {
    var label = U.str(objectParams(text), 'parent', null);
    if (label !== null && !Sel.selectParentByLabel(label)) {
      LE.log.debug('parent "' + label + '" is not in the last list');
    }
    return '';
  });

  // 14243: a notice of the program's, shown over the canvas as the page's
  // own are; {"response": true} once shown. The program tells the user so
  // rather than in a box of its own: a box's event loop would run the page
  // under it.
  on(14243, SAFE_FALSE, function (text) {
    var message = U.str(objectParams(text), 'message', '');
    var v = view();
    if (!message || !v || !v.notice || !(v.isBuilt && v.isBuilt())) {
      return response(false);
    }
    v.notice(message);
    return response(true);
  });

  // Before start, codes that need the page's state answer their safe reply,
  // except 14237, which tells the truth: nothing is held yet.
  var BEFORE_START = { 14237: function () { return reply({ changes: false }); } };

  // apartParams: a long params text that the program's bridge hands over
  // beside an envelope without "params", as it is rather than escaped
  // inside it (unescaping megabytes costs the engine's JSON reader far
  // more than the text's length). A handler may answer a long text as an
  // array of its pieces; given inPieces, the reply is then that array, for
  // the caller to hand over a part at a time, else the pieces joined.
  function receive(text, apartParams, inPieces) {
    var entry = null;
    var params;
    try {
      var env = typeof text === 'string' ? JSON.parse(text) : null;
      if (!U.isObject(env) || typeof env.method !== 'number') {
        LE.log.error('message to the page without a method');
        return '';
      }
      entry = T[env.method];
      if (typeof env.params === 'string') {
        params = env.params;
      } else if (env.params !== undefined) {
        params = JSON.stringify(env.params);
      } else if (typeof apartParams === 'string') {
        params = apartParams;
      }
      if (!entry) {
        LE.log.warn('unknown page method ' + env.method);
        return '';
      }
      if (!S.started && !entry.always) {
        return BEFORE_START[env.method] ? BEFORE_START[env.method]() : entry.safe(params);
      }
      if (!S.started && BEFORE_START[env.method]) {
        return BEFORE_START[env.method]();
      }
      var r = entry.run(params);
      tellChanges();
      if (Array.isArray(r)) {
        return inPieces ? r : r.join('');
      }
      return typeof r === 'string' ? r : '';
    } catch (e) {
      try {
        LE.log.error('page method failed: ' + (e && e.message ? e.message : String(e)));
      } catch (e2) {
        // the log must not break the reply
      }
      try {
        return entry ? entry.safe(params) : '';
      } catch (e3) {
        return '';
      }
    }
  }

  LE.receiver = {
    receive: receive,
    codes: function () {
      return Object.keys(T).map(Number).sort();
    }
  };
})(window.LoomsteadEditor);
