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
  // `depth` levels an object's span also holds its members ({members:
  // [{key, start, end, ...}] in order, byKey: Map of them, close: the index
  // of its "}"}) and an array's its elements ({elements: [spans]}); deeper
  // values are passed over whole. Null too when an object read this way
  // gives a key twice: the parse keeps the last of them, a slice both.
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

  function objectAt(text, at, depth) {
    var span = { start: at, end: -1, close: -1, members: [], byKey: new Map() };
    var i = skipSpace(text, at + 1);
    if (text.charCodeAt(i) === 125) {
      span.close = i;
      span.end = i + 1;
      return span;
    }
    for (;;) {
      if (text.charCodeAt(i) !== QUOTE) {
        return null;
      }
      var keyEnd = stringEnd(text, i);
      if (keyEnd < 0) {
        return null;
      }
      var key = keyOf(text, i, keyEnd);
      if (span.byKey.has(key)) {
        return null;
      }
      i = skipSpace(text, keyEnd);
      if (text.charCodeAt(i) !== 58) { // :
        return null;
      }
      var value = spanAt(text, skipSpace(text, i + 1), depth);
      if (!value) {
        return null;
      }
      value.key = key;
      span.members.push(value);
      span.byKey.set(key, value);
      i = skipSpace(text, value.end);
      var code = text.charCodeAt(i);
      if (code === 125) {
        span.close = i;
        span.end = i + 1;
        return span;
      }
      if (code !== 44) {
        return null;
      }
      i = skipSpace(text, i + 1);
    }
  }

  function arrayAt(text, at, depth) {
    var span = { start: at, end: -1, elements: [] };
    var i = skipSpace(text, at + 1);
    if (text.charCodeAt(i) === 93) {
      span.end = i + 1;
      return span;
    }
    for (;;) {
      var element = spanAt(text, i, depth);
      if (!element) {
        return null;
      }
      span.elements.push(element);
      i = skipSpace(text, element.end);
      var code = text.charCodeAt(i);
      if (code === 93) {
        span.end = i + 1;
        return span;
      }
      if (code !== 44) {
        return null;
      }
      i = skipSpace(text, i + 1);
    }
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
