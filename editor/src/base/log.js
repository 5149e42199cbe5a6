/* Log lines of the page. They reach the program's logger through a sink that
 * the bus adapter installs; until then they wait in a short queue. The rate
 * is limited so that a fault repeating in a loop cannot flood the log. */
(function (LE) {
  'use strict';

  var LEVEL_CODES = { debug: 19102, info: 19103, warn: 19104, error: 19105, fatal: 19106 };
  var WINDOW_MS = 10000;
  var MAX_PER_WINDOW = 60;

  var sink = null;
  var pending = [];
  var windowStart = 0;
  var inWindow = 0;
  var dropped = 0;
  var recent = [];

  function now() {
    return Date.now();
  }

  function emit(level, message) {
    var text = '[editor] ' + String(message);
    recent.push({ level: level, message: text });
    if (recent.length > 200) {
      recent.shift();
    }
    var t = now();
    if (t - windowStart > WINDOW_MS) {
      if (dropped > 0 && sink) {
        sink(LEVEL_CODES.warn, '[editor] ' + dropped + ' log lines dropped');
      }
      windowStart = t;
      inWindow = 0;
      dropped = 0;
    }
    if (inWindow >= MAX_PER_WINDOW) {
      dropped += 1;
      return;
    }
    inWindow += 1;
    if (sink) {
      try {
        sink(LEVEL_CODES[level], text);
      } catch (e) {
        // The log must never break the caller.
      }
    } else if (pending.length < 50) {
      pending.push([LEVEL_CODES[level], text]);
    }
  }

  LE.log = {
    CODES: LEVEL_CODES,
    setSink: function (fn) {
      sink = fn;
      var queued = pending;
      pending = [];
      queued.forEach(function (p) {
        try {
          fn(p[0], p[1]);
        } catch (e) {
          // ignored, see emit
        }
      });
    },
    recent: function () {
      return recent.slice();
    },
    debug: function (m) { emit('debug', m); },
    info: function (m) { emit('info', m); },
    warn: function (m) { emit('warn', m); },
    error: function (m) { emit('error', m); },
    fatal: function (m) { emit('fatal', m); }
  };
})(window.LoomsteadEditor);
