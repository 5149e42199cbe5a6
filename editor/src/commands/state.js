/* The page's state: the project's grid settings and styles, one record per
 * project page, the current page, and the revision counters that answer
 * 14237. Only commands (commands.js) change a page tree; this file keeps the
 * records and tells listeners (the view) what changed. */
(function (LE) {
  'use strict';
  var U = LE.util;

  function PageRecord(name, givenHtml) {
    this.name = name;
    this.pagePath = '';
    this.givenHtml = givenHtml;   // the html as the model gave it
    this.doc = null;              // parsed on first use
    this.editCount = 0;           // applied changes not undone; 0: answer givenHtml
    this.changeCount = 0;         // every change applied, undone or redone
    this.handedChangeCount = 0;   // changeCount when the html was last handed over
  }

  PageRecord.prototype.tree = function () {
    if (!this.doc) {
      this.doc = LE.html.parse(this.givenHtml);
    }
    return this.doc;
  };

  PageRecord.prototype.isEdited = function () {
    return this.editCount !== 0;
  };

  // Whether the program may hold other html than the page shows: an edit,
  // or any change since the last hand-over (an undo after a save brings
  // the page back to its given html while the program keeps the edit).
  PageRecord.prototype.needsHandOver = function () {
    return this.editCount !== 0 || this.changeCount !== this.handedChangeCount;
  };

  PageRecord.prototype.currentHtml = function () {
    return this.isEdited() ? LE.html.serialize(this.doc) : this.givenHtml;
  };

  var listeners = [];

  var S = {
    started: false,
    model: null,          // the last model read with 10100
    settings: null,       // grid settings in effect
    loadedSettings: null, // as read at start
    elementsCss: '',
    loadedElementsCss: '',
    editorData: {},
    loadedEditorData: {},
    components: [],
    wireframe: { file: '', csspath: '', cssfullpath: '' },
    pages: new Map(),
    currentName: null,
    editKey: 'base',      // "base" or a breakpoint width, the canvas's width
    preview: false,
    panel: 'elements',
    busy: 0,              // > 0 while a long operation runs (input ignored)
    revision: 0,
    revisionCounter: 0,
    savedRevision: 0,
    answeredRevision: null,
    extraChanges: 0,      // changes outside the history (wireframe)
    savedExtraChanges: 0,
    answeredExtraChanges: null,
    handed: null,         // grid, styles and editor data last handed over
    snippets: [],
    PageRecord: PageRecord
  };

  S.reset = function () {
    S.started = false;
    S.model = null;
    S.pages = new Map();
    S.currentName = null;
    S.editKey = 'base';
    S.preview = false;
    S.revision = 0;
    S.revisionCounter = 0;
    S.savedRevision = 0;
    S.answeredRevision = null;
    S.extraChanges = 0;
    S.savedExtraChanges = 0;
    S.answeredExtraChanges = null;
    S.handed = null;
    S.snippets = [];
  };

  S.currentPage = function () {
    return S.currentName === null ? null : (S.pages.get(S.currentName) || null);
  };

  S.onChange = function (fn) {
    listeners.push(fn);
  };

  // what: 'tree', 'page', 'grid', 'styles', 'selection', 'pages', 'mode', 'snippets'
  S.notify = function (what, detail) {
    listeners.slice().forEach(function (fn) {
      try {
        fn(what, detail);
      } catch (e) {
        LE.log.error('view update failed (' + what + '): ' + e.message);
      }
    });
  };

  // Takes a model read with 10100 at start: grid settings, styles, pages.
  S.takeModel = function (model) {
    S.model = model;
    S.settings = LE.grid.readSettings(model);
    S.settings.problems.forEach(function (p) {
      LE.log.warn('grid settings: ' + p);
    });
    S.loadedSettings = U.clone(S.settings);
    S.components = S.settings.components.slice();
    S.elementsCss = U.str(model, 'elementsCss', '');
    S.loadedElementsCss = S.elementsCss;
    S.editorData = {};
    LE.project.EDITOR_DATA.forEach(function (k) {
      if (U.has(model, k)) {
        S.editorData[k] = U.copyJson(model[k]);
      }
    });
    S.loadedEditorData = U.copyJson(S.editorData);
    S.handed = null;
    S.wireframe = {
      file: U.str(model, 'wireframe_file', ''),
      csspath: U.str(model, 'wireframe_csspath', ''),
      cssfullpath: U.str(model, 'wireframe_cssfullpath', '')
    };
    LE.project.pageList(model).forEach(function (p) {
      if (!S.pages.has(p.name)) {
        S.pages.set(p.name, new PageRecord(p.name, p.html));
      }
    });
  };

  // A model read again (after a page was added): new pages only; pages the
  // page already holds keep their state.
  S.refreshModel = function (model) {
    S.model = model;
    LE.project.pageList(model).forEach(function (p) {
      if (!S.pages.has(p.name)) {
        S.pages.set(p.name, new PageRecord(p.name, p.html));
      }
    });
  };

  S.positionOf = function (name) {
    var p = S.model ? LE.project.findPage(S.model, name) : null;
    return p ? p.position : null;
  };

  // Revisions: each change takes a new number; undo and redo restore the
  // numbers their entry recorded.
  S.nextRevision = function () {
    S.revisionCounter += 1;
    return S.revisionCounter;
  };

  S.hasUnsavedChanges = function () {
    return S.revision !== S.savedRevision || S.extraChanges !== S.savedExtraChanges;
  };

  // Whether the page holds a change its last 14201 answer did not carry
  // (before any answer: a change since the start).
  S.hasUnansweredChanges = function () {
    if (S.answeredRevision === null) {
      return S.revision !== 0 || S.extraChanges !== 0;
    }
    return S.revision !== S.answeredRevision || S.extraChanges !== S.answeredExtraChanges;
  };

  // What the page adds to a model it is given (14201, 14223): what differs
  // from the model as loaded, and what changed since the last hand-over
  // (the program keeps what it was handed, also after the page undid it).
  // alsoPage: the name of a page counted as edited besides (the page
  // something is about to be added to).
  S.contribution = function (alsoPage) {
    var c = { pages: new Map(), grid: null, gridCss: null, elementsCss: null, editorData: {} };
    var handed = S.handed;
    S.pages.forEach(function (rec) {
      if (rec.needsHandOver() || rec.name === alsoPage) {
        c.pages.set(rec.name, rec.currentHtml());
      }
    });
    var gridMoved = S.settings && (!LE.grid.sameGrid(S.settings, S.loadedSettings) ||
      (handed !== null && !LE.grid.sameGrid(S.settings, handed.settings)));
    if (gridMoved) {
      c.grid = { breakpoints: S.settings.breakpoints, max_columns: S.settings.maxColumns, gutter: S.settings.gutter };
      c.gridCss = LE.gridCss.generate(S.settings);
    } else if (S.settings && c.pages.size && S.model && !U.str(S.model, 'gridCss', '')) {
      c.gridCss = LE.gridCss.generate(S.settings);
    }
    if (S.elementsCss !== S.loadedElementsCss || (handed !== null && S.elementsCss !== handed.elementsCss)) {
      c.elementsCss = S.elementsCss;
    }
    Object.keys(S.editorData).forEach(function (k) {
      if (!U.sameJson(S.editorData[k], S.loadedEditorData[k]) ||
          (handed !== null && !U.sameJson(S.editorData[k], handed.editorData[k]))) {
        c.editorData[k] = S.editorData[k];
      }
    });
    return c;
  };

  // What the project's text holds at most, in bytes: its last measure (at
  // the start, three bytes for each unit of the model text the program
  // gave), and three for each unit added since.
  S.textUnits = 0;
  S.measuredBytes = null;
  S.addedUnits = 0;

  // Why html may not be added to the project (a paste, a duplicate): its
  // text would pass the bound of a project file. '' when it may; it then
  // counts as added. Far below the bound nothing is measured (a unit of
  // text is at most three bytes of UTF-8); near it, the text the page would
  // hand over is measured as the program saves it.
  S.mayAdd = function (html) {
    var P = LE.project;
    var text = JSON.stringify(html);
    var units = text.length;
    var known = S.measuredBytes === null ? 3 * S.textUnits : S.measuredBytes;
    if (known + 3 * (S.addedUnits + units) <= P.MAX_TEXT_BYTES) {
      S.addedUnits += units;
      return '';
    }
    var read = LE.bus.call(10000, 10100);
    var merged = read.ok ? P.merge(read.text, S.contribution(S.currentName)) : null;
    if (!merged || merged.problem) {
      // Nothing to measure against: the program's own bound stays.
      S.addedUnits += units;
      return '';
    }
    var bytes = 0;
    merged.pieces.forEach(function (piece) {
      bytes += P.utf8Bytes(piece);
    });
    S.measuredBytes = bytes;
    S.addedUnits = 0;
    // The html goes into a text of the model: escaped, without quotes.
    if (bytes + P.utf8Bytes(text) - 2 > P.MAX_TEXT_BYTES) {
      return P.beyondText();
    }
    S.addedUnits = units;
    return '';
  };

  // The page's state has reached the program (a 14201 answer it merged).
  S.handedOver = function () {
    S.pages.forEach(function (rec) {
      rec.handedChangeCount = rec.changeCount;
    });
    S.handed = {
      settings: S.settings ? U.clone(S.settings) : null,
      elementsCss: S.elementsCss,
      editorData: U.copyJson(S.editorData)
    };
  };

  LE.state = S;
})(window.LoomsteadEditor);
