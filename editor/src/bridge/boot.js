/* The one start function. Only in a document that carries the editor's
 * marker does it define messageReceiver and talk to the program:
 *   1. messageReceiver is defined, the log reaches the program;
 *   2. the editor's chrome is built, the model read (10100), the snippets
 *      and the element styles asked for (14101, 14103);
 *   3. the program's 14106 sends 14229 for the current page, which is shown;
 *   4. right after that call returns, once the canvas has the framework's
 *      style sheets, 14105 hides the spinner and 32101 indexes the other
 *      pages (14229 each, then 14239).
 * A failure still sends 14105, shows a message and logs an error. */
(function (LE) {
  'use strict';
  var S = LE.state;

  var finishScheduled = false;
  var finished = false;
  var fallbackTimer = null;
  var FALLBACK_MS = 3000;
  // How long the start waits for the canvas's style sheets at most.
  var STYLES_MS = 3000;

  function isEditorDocument(doc) {
    var root = doc && doc.documentElement;
    return !!root && root.getAttribute(LE.MARKER_ATTR) === LE.MARKER_VALUE;
  }

  function showFailure(message) {
    try {
      var el = document.getElementById('ls-start-failed');
      if (el) {
        el.textContent = message;
        el.style.display = 'block';
      }
    } catch (e) {
      // nothing more can be shown
    }
  }

  function finish() {
    if (finished) {
      return;
    }
    finished = true;
    if (fallbackTimer !== null) {
      clearTimeout(fallbackTimer);
      fallbackTimer = null;
    }
    try {
      LE.bus.stopLoading();
    } catch (e) {
      LE.log.error('stopping the spinner failed: ' + e.message);
    }
    try {
      LE.pages.indexAll();
    } catch (e2) {
      LE.log.error('indexing the pages failed: ' + e2.message);
    }
    S.notify('ready');
  }

  // Runs done once the framework's style sheets of the canvas have loaded
  // or failed, STYLES_MS at most.
  function whenCanvasStyled(done) {
    if (LE.canvas && LE.canvas.whenStyled) {
      LE.canvas.whenStyled(done, STYLES_MS);
    } else {
      done();
    }
  }

  var Boot = {
    isEditorDocument: isEditorDocument,
    // Called when the current page is shown; the rest of the start runs once
    // the program's call that brought it has returned.
    currentShown: function () {
      if (!finishScheduled && S.started) {
        finishScheduled = true;
        setTimeout(function () {
          whenCanvasStyled(finish);
        }, 0);
      }
    },
    start: function () {
      if (!isEditorDocument(document)) {
        return false;
      }
      if (Boot.started) {
        return true;
      }
      Boot.started = true;
      window.messageReceiver = LE.receiver.receive;
      LE.bus.install();
      try {
        if (!LE.bus.available()) {
          throw new Error('the program\'s bridge is missing');
        }
        if (LE.view && LE.view.build) {
          LE.view.build(document);
        }
        var read = LE.bus.call(10000, 10100);
        var model = read.value;
        var units = read.text.length;
        // The text is not held once read: at hundreds of pages it is tens
        // of megabytes.
        read = null;
        if (!model) {
          throw new Error('the program gave no project model');
        }
        S.takeModel(model);
        S.textUnits = units;
        S.started = true;
        LE.bus.call(14000, 14101);
        LE.bus.call(14000, 14103);
        S.notify('styles');
        S.notify('framework');
        // When no 14229 comes (a program without 14106), the model's current
        // page is shown after a while, and the start ends all the same.
        fallbackTimer = setTimeout(function () {
          fallbackTimer = null;
          if (S.currentName === null) {
            var name = LE.project.currentPageName(S.model);
            if (name !== null && LE.pages.load(name, null, true)) {
              return;
            }
          }
          finish();
        }, FALLBACK_MS);
      } catch (e) {
        LE.log.error('the editor could not start: ' + (e && e.message ? e.message : String(e)));
        showFailure('The editor could not start: ' + (e && e.message ? e.message : String(e)));
        finished = true;
        try {
          LE.bus.stopLoading();
        } catch (e2) {
          // nothing more to do
        }
        return false;
      }
      return true;
    },
    started: false
  };

  LE.boot = Boot;
  LE.start = Boot.start;

  // The bundles may be loaded into any document; only the editor's own
  // starts.
  if (isEditorDocument(document)) {
    Boot.start();
  }
})(window.LoomsteadEditor);
