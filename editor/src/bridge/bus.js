/* The bus adapter: the only code that touches nativeApp. It sends the
 * page's messages, reads the replies and keeps the list of every (receiver,
 * code) pair the page may send; editor/README.md lists the same table for
 * the bridge's allowlist. */
(function (LE) {
  'use strict';
  var U = LE.util;

  // Every message the page sends. Nothing else is dispatched.
  var ALLOWED = [
    [10000, 10100, 'GetProjectData'],
    [10000, 10113, 'AddProjectImage'],
    [13000, 13102, 'PathTo'],
    [13000, 13110, 'GetFileContents'],
    [14000, 14101, 'LoadSnippets'],
    [14000, 14103, 'SendElementsCss'],
    [14000, 14104, 'UpdateLoading'],
    [14000, 14105, 'StopLoading'],
    [14000, 14107, 'ScaledPicture'],
    [17000, 17100, 'DisplayEditorAlertDialog'],
    [19000, 19102, 'LogDebug'],
    [19000, 19103, 'LogInfo'],
    [19000, 19104, 'LogWarn'],
    [19000, 19105, 'LogError'],
    [19000, 19106, 'LogFatal'],
    [22000, 22107, 'ShowProjectChanges'],
    [29000, 29101, 'ShowWireframeChooser'],
    [32000, 32101, 'LoadAllPages'],
    [32000, 32106, 'OpenPage'],
    [32000, 32107, 'NextPage'],
    [32000, 32108, 'PreviousPage']
  ];
  var allowed = new Set(ALLOWED.map(function (a) { return a[0] + '/' + a[1]; }));

  var depth = 0;
  var sent = 0;
  var noticesOnly = 0;

  function bridge() {
    var app = window.nativeApp;
    return app && typeof app.messageDispatch_ === 'function' ? app : null;
  }

  // Sends one message; answers {ok, text, value}. value is the parsed reply
  // when it is a JSON object, else null.
  function call(controller, method, params) {
    if (!allowed.has(controller + '/' + method)) {
      throw new Error('message ' + controller + '/' + method + ' is not in the page\'s table');
    }
    var app = bridge();
    if (!app) {
      return { ok: false, text: '', value: null };
    }
    var envelope = { controller: controller, method: method };
    if (params !== undefined) {
      envelope.params = params;
    }
    depth += 1;
    sent += 1;
    var text;
    try {
      text = app.messageDispatch_(JSON.stringify(envelope));
    } finally {
      depth -= 1;
    }
    if (typeof text !== 'string') {
      text = text === undefined || text === null ? '' : String(text);
    }
    var parsed = U.parseObject(text);
    return { ok: true, text: text, value: parsed.error ? null : parsed.value };
  }

  // Shows the program's box of params for message, or the page's own
  // notice of it while the alerts are notices (asNotices).
  function showBox(message, params) {
    if (noticesOnly > 0 && LE.view && LE.view.notice) {
      LE.view.notice(message);
      return;
    }
    call(17000, 17100, params);
  }

  // Log lines go out without ever throwing.
  function logSink(code, message) {
    if (bridge()) {
      call(19000, code, { message: message });
    }
  }

  var Bus = {
    ALLOWED: ALLOWED,
    available: function () {
      return bridge() !== null;
    },
    call: call,
    depth: function () {
      return depth;
    },
    sentCount: function () {
      return sent;
    },
    getProjectData: function () {
      var r = call(10000, 10100);
      return r.value;
    },
    // The model with its pages' names and order but not their html, nor
    // the editor's data, which the page holds since its start.
    getPageTree: function () {
      var r = call(10000, 10100, { html: false, editorData: false });
      return r.value;
    },
    // Stores a picture (its bytes in base64) as a file of the project; name:
    // the file's name, by which the program names the picture to the user.
    // Answers {src} with its address, or {error} with a text for the user.
    addImage: function (data, name) {
      var r = call(10000, 10113, typeof name === 'string' && name ? { data: data, name: name } : { data: data });
      if (r.value && typeof r.value.src === 'string') {
        return { src: r.value.src };
      }
      return { error: r.value && typeof r.value.error === 'string' ? r.value.error : 'The image could not be stored.' };
    },
    // A file of the editor's folders, read through the program. Answers the
    // text or null.
    readFile: function (path) {
      var r = call(13000, 13110, { path: path });
      if (!r.value || r.value.sucess !== true || typeof r.value.content !== 'string') {
        return null;
      }
      return r.value.content;
    },
    workingFolder: function () {
      var r = call(13000, 13102, { path_id: 13201 });
      return r.value && typeof r.value.path === 'string' ? r.value.path : '';
    },
    // The address the canvas shows a project picture from when drawn width
    // CSS pixels wide, left CSS pixels from the page's left edge: the
    // program's copy scaled to that size, or '' for the picture's own file.
    // With height (top from the page's top edge): a box whose height the
    // page sets apart from the picture's shape, whose copy is of its size.
    scaledPicture: function (src, width, left, height, top) {
      var params = { src: src };
      if (width > 0) {
        params.width = width;
        if (typeof left === 'number' && isFinite(left)) {
          params.left = left;
        }
        if (height > 0) {
          params.height = height;
          if (typeof top === 'number' && isFinite(top)) {
            params.top = top;
          }
        }
      }
      var r = call(14000, 14107, params);
      return r.value && typeof r.value.src === 'string' ? r.value.src : '';
    },
    // The address of the program's drawing of an SVG the canvas loaded from
    // address (absolute) and shows in a box of width x height CSS pixels,
    // left and top from the page's edges, when the drawing it has is
    // smaller; '' to keep the one it shows.
    drawnPicture: function (address, width, height, left, top) {
      var params = { src: address, width: width, height: height };
      if (typeof left === 'number' && isFinite(left) && typeof top === 'number' && isFinite(top)) {
        params.left = left;
        params.top = top;
      }
      var r = call(14000, 14107, params);
      return r.value && typeof r.value.src === 'string' ? r.value.src : '';
    },
    // Tells the program how the canvas draws the background picture of
    // address (absolute): fit 'cover' or 'contain' (a box of width x
    // height CSS pixels), 'width' (width wide) or 'height' (height high).
    backgroundPicture: function (address, fit, width, height) {
      call(14000, 14107, { src: address, fit: fit, width: width, height: height });
    },
    // Tells the program the canvas has told the widths of the pictures it
    // shows: the gate's copies that wait for theirs are made now.
    picturesTold: function () {
      call(14000, 14107, { told: true });
    },
    updateLoading: function () {
      call(14000, 14104);
    },
    stopLoading: function () {
      call(14000, 14105);
    },
    // The five silenceable editor alerts; the program's dialog asks the
    // user's "don't show again" setting itself.
    alert: function (code, message) {
      showBox(message, { message: message, okButton: 'OK', dontShowCode: code });
    },
    // A box the user cannot silence: why a command was not carried out.
    tell: function (message) {
      showBox(message, { message: message, okButton: 'OK' });
    },
    // Runs fn with the alerts shown as the page's own notices: typing the
    // program takes in before a command (a menu opening, a save) must not
    // put a modal box in that command's way, where the click on the menu's
    // entry would be lost.
    asNotices: function (fn) {
      noticesOnly += 1;
      try {
        return fn();
      } finally {
        noticesOnly -= 1;
      }
    },
    // Whether the page holds anything to save, each time that flips: the
    // program's Save commands follow it.
    showChanges: function (changes) {
      call(22000, 22107, { changes: !!changes });
    },
    showWireframeChooser: function () {
      call(29000, 29101);
    },
    openPage: function (position) {
      call(32000, 32106, { position: position });
    },
    nextPage: function () {
      call(32000, 32107);
    },
    previousPage: function () {
      call(32000, 32108);
    },
    install: function () {
      LE.log.setSink(logSink);
    }
  };

  LE.bus = Bus;
})(window.LoomsteadEditor);
