/* The page records against the program's page tree: loading (14229),
 * switching (14231), adding (14232), dropping (14230), renaming (14233).
 * A page's html is always taken from the model by name, never from the
 * file at "pagePath" (two names differing in case share one file, and the
 * file can be older than the model); "pagePath" is only the canvas's base. */
(function (LE) {
  'use strict';
  var S = LE.state;
  var H = LE.history;
  var Sel = LE.selection;

  var indexingDepth = 0;
  var indexedSinceTick = 0;

  function record(name) {
    var rec = S.pages.get(name);
    if (!rec && LE.bus && LE.bus.available()) {
      var m = LE.bus.getProjectData();
      if (m) {
        S.refreshModel(m);
        rec = S.pages.get(name);
      }
    }
    return rec || null;
  }

  // The program's model as far as the page list needs it: the page tree
  // (the pages without their html, which at hundreds of pages is nearly all
  // of the model), read whole only when it names a page the editor does not
  // hold yet, whose html the editor then takes.
  function programModel() {
    var m = LE.bus.getPageTree();
    if (m && LE.project.pageList(m).some(function (p) { return !S.pages.has(p.name); })) {
      m = LE.bus.getProjectData();
    }
    return m;
  }

  // Forgets a page the program no longer has: its record, its undo steps,
  // and the canvas when it was shown.
  function forget(name) {
    S.pages.delete(name);
    H.dropPage(name);
    if (S.currentName === name) {
      Sel.reset();
      S.currentName = null;
      S.notify('page', null);
    }
  }

  // The pages the editor holds are those of the program's model: a page it
  // no longer lists is forgotten, so that a later page of that name is
  // never shown or handed over with the old page's html.
  function forgetUnlisted(m) {
    var listed = {};
    var list = LE.project.pageList(m);
    if (!list.length) {
      return;
    }
    list.forEach(function (p) {
      listed['#' + p.name] = true;
    });
    var gone = [];
    S.pages.forEach(function (rec, name) {
      if (!listed['#' + name]) {
        gone.push(name);
      }
    });
    gone.forEach(forget);
  }

  var P = {
    indexing: function () {
      return indexingDepth > 0;
    },
    // Reads the program's page tree again after a page event, so that the
    // page list shows the program's order (the page manager reorders pages
    // without telling the page) and the editor holds the program's pages.
    follow: function () {
      var m = LE.bus && LE.bus.available() ? programModel() : null;
      if (m) {
        S.refreshModel(m);
        forgetUnlisted(m);
      }
      S.notify('pages');
    },
    // Runs the program's LoadAllPages; every 14229 that arrives meanwhile is
    // a background page.
    indexAll: function () {
      indexingDepth += 1;
      try {
        LE.bus.call(32000, 32101);
      } finally {
        indexingDepth -= 1;
      }
    },
    load: function (name, pagePath, makeCurrent) {
      if (typeof name !== 'string') {
        throw new Error('page message without a page name');
      }
      var rec = record(name);
      if (!rec) {
        LE.log.warn('page "' + name + '" is not in the project; not loaded');
        return false;
      }
      if (typeof pagePath === 'string' && pagePath) {
        rec.pagePath = pagePath;
      }
      rec.tree();
      if (makeCurrent) {
        P.show(name);
      } else {
        indexedSinceTick += 1;
        if (indexedSinceTick >= 10 && LE.bus.available()) {
          indexedSinceTick = 0;
          LE.bus.updateLoading();
        }
      }
      return true;
    },
    show: function (name) {
      if (LE.view && LE.view.endTextEdit) {
        LE.view.endTextEdit();
      }
      Sel.reset();
      S.currentName = name;
      S.notify('page', name);
      if (LE.boot) {
        LE.boot.currentShown();
      }
    },
    drop: function (name) {
      if (typeof name !== 'string' || !S.pages.has(name)) {
        LE.log.warn('page "' + name + '" to remove is not known');
        return;
      }
      forget(name);
      S.notify('pages');
    },
    add: function (name, pagePath) {
      if (typeof name !== 'string') {
        throw new Error('14232 without "pageName"');
      }
      var m = LE.bus.getProjectData();
      if (m) {
        S.refreshModel(m);
      }
      P.load(name, pagePath, true);
      S.notify('pages');
    },
    rename: function (oldName, newName) {
      if (typeof oldName !== 'string' || typeof newName !== 'string' || !S.pages.has(oldName)) {
        LE.log.warn('page rename of an unknown page');
        return;
      }
      if (oldName === newName) {
        return;
      }
      if (S.pages.has(newName)) {
        LE.log.warn('page rename onto the existing name "' + newName + '" refused');
        return;
      }
      var rec = S.pages.get(oldName);
      S.pages.delete(oldName);
      rec.name = newName;
      S.pages.set(newName, rec);
      H.renamePage(oldName, newName);
      if (S.currentName === oldName) {
        S.currentName = newName;
      }
      if (S.model) {
        LE.project.pageList(S.model); // positions are read again on demand
      }
      S.notify('pages');
    },
    allSent: function () {
      S.allPagesSent = true;
      S.notify('pages');
    },
    // Asks the program to show a page (so the pages bar, the model and the
    // preview agree); the program answers with 14231.
    open: function (name) {
      var m = programModel();
      if (m) {
        S.refreshModel(m);
      }
      var pos = S.positionOf(name);
      if (pos) {
        LE.bus.openPage(pos);
      } else {
        LE.log.warn('page "' + name + '" has no position in the project');
      }
    }
  };

  H.openPage = function (name) {
    P.open(name);
  };

  LE.pages = P;
})(window.LoomsteadEditor);
