/* Where the members of a JSON object and the elements of a JSON array lie in
 * a text, found without parsing the values: the merge rewrites a few members
 * of a model of many megabytes and hands the rest back as slices of the
 * text it was given. A string is skipped with indexOf, so a page's html is
 * passed over, never decoded.
 *
 * The scan reads a text the JSON rules allow; on a text it cannot read it
 * answers null and the caller parses the whole text instead, so the scan
 * never has to judge a text JSON.parse would refuse. */
(function (LE) {
  'use strict';

  var QUOTE = 34;
  var BACKSLASH = 92;

  function isSpace(code) {
    return code === 32 || code === 9 || code === 10 || code === 13;
  }

  function skipSpace(text, at) {
    while (at < text.length && isSpace(text.charCodeAt(at))) {
      at++;
    }
    return at;
  }

  // The index after the string that opens at `at`, or -1. A quote ends the
  // string when an even number of backslashes stands before it.
  function stringEnd(text, at) {
    var from = at + 1;
    for (;;) {
      var q = text.indexOf('"', from);
      if (q < 0) {
        return -1;
      }
      var b = q;
      while (text.charCodeAt(b - 1) === BACKSLASH) {
        b--;
      }
      if ((q - b) % 2 === 0) {
        return q + 1;
      }
      from = q + 1;
    }
  }

  // The index after the value that starts at `at`, or -1.
  function valueEnd(text, at) {
    var code = text.charCodeAt(at);
    if (code === QUOTE) {
      return stringEnd(text, at);
    }
    if (code === 123 || code === 91) { // { [
      var depth = 0;
      for (var i = at; i < text.length; i++) {
        code = text.charCodeAt(i);
        if (code === QUOTE) {
          i = stringEnd(text, i);
          if (i < 0) {
            return -1;
          }
          i--;
        } else if (code === 123 || code === 91) {
          depth++;
        } else if (code === 125 || code === 93) { // } ]
          if (--depth === 0) {
            return i + 1;
          }
        }
      }
      return -1;
    }
    var end = at;
    while (end < text.length) {
      code = text.charCodeAt(end);
      if (code === 44 || code === 125 || code === 93 || isSpace(code)) { // , } ]
        break;
      }
      end++;
    }
    return end > at ? end : -1;
  }

  function keyOf(text, start, end) {
    var inner = text.substring(start + 1, end - 1);
    return inner.indexOf('\\') < 0 ? inner : JSON.parse(text.substring(start, end));
  }

  // The span of the value that starts at `at`: {start, end}, or null. To
  // `depth` levels an object's span also holds its members (byKey: a Map of
  // their spans, in order; close: the index of its "}") and an array's its
  // elements (elements: their spans); deeper values are passed over whole.
  // Null too when an object read this way gives a key twice: the parse
  // keeps the last of them, a slice both.
  function spanAt(text, at, depth) {
    var code = text.charCodeAt(at);
    if (depth > 0 && code === 123) {
      return objectAt(text, at, depth - 1);
    }
    if (depth > 0 && code === 91) {
      return arrayAt(text, at, depth - 1);
    }
    var end = valueEnd(text, at);
    return end < 0 ? null : { start: at, end: end };
  }

  // The index of the close character (} or ]) of the list that opens at
  // `at`, its items read by readItem(index), which answers the index after
  // the item; -1 when an item or a separator is not where it must be.
  function listClose(text, at, close, readItem) {
    var i = skipSpace(text, at + 1);
    if (text.charCodeAt(i) === close) {
      return i;
    }
    for (;;) {
      i = readItem(i);
      if (i < 0) {
        return -1;
      }
      i = skipSpace(text, i);
      var code = text.charCodeAt(i);
      if (code === close) {
        return i;
      }
      if (code !== 44) { // ,
        return -1;
      }
      i = skipSpace(text, i + 1);
    }
  }

  function objectAt(text, at, depth) {
    var byKey = new Map();
    var close = listClose(text, at, 125, function (i) {
      var keyEnd = text.charCodeAt(i) === QUOTE ? stringEnd(text, i) : -1;
      if (keyEnd < 0) {
        return -1;
      }
      var key = keyOf(text, i, keyEnd);
      var colon = skipSpace(text, keyEnd);
      if (byKey.has(key) || text.charCodeAt(colon) !== 58) {
        return -1;
      }
      var value = spanAt(text, skipSpace(text, colon + 1), depth);
      if (!value) {
        return -1;
      }
      byKey.set(key, value);
      return value.end;
    });
    return close < 0 ? null : { start: at, end: close + 1, close: close, byKey: byKey };
  }

  function arrayAt(text, at, depth) {
    var elements = [];
    var close = listClose(text, at, 93, function (i) {
      var element = spanAt(text, i, depth);
      if (!element) {
        return -1;
      }
      elements.push(element);
      return element.end;
    });
    return close < 0 ? null : { start: at, end: close + 1, elements: elements };
  }

  // The value of a span, parsed.
  function valueOf(text, span) {
    return JSON.parse(text.substring(span.start, span.end));
  }

  // The text with each edit's span [start, end) replaced by its text,
  // as pieces: slices of the text between the edits, and the edits' texts.
  function spliced(text, edits) {
    var sorted = edits.slice().sort(function (a, b) {
      return a.start - b.start || a.order - b.order;
    });
    var pieces = [];
    var at = 0;
    sorted.forEach(function (e) {
      if (e.start > at) {
        pieces.push(text.substring(at, e.start));
      }
      pieces.push(e.text);
      at = Math.max(at, e.end);
    });
    if (at < text.length) {
      pieces.push(text.substring(at));
    }
    return pieces;
  }

  LE.jsonSpans = {
    skipSpace: skipSpace, spanAt: spanAt, valueOf: valueOf, spliced: spliced
  };
})(window.LoomsteadEditor);
