/* Small helpers shared by every layer: typed member access on parsed JSON,
 * text escaping and a few DOM-free utilities. A member of the wrong type reads
 * as missing, so a model written by another tool never throws here. */
(function (LE) {
  'use strict';

  function isObject(v) {
    return v !== null && typeof v === 'object' && !Array.isArray(v);
  }

  function has(obj, key) {
    return isObject(obj) && Object.prototype.hasOwnProperty.call(obj, key);
  }

  function str(obj, key, def) {
    var v = has(obj, key) ? obj[key] : undefined;
    return typeof v === 'string' ? v : (def === undefined ? '' : def);
  }

  function num(obj, key, def) {
    var v = has(obj, key) ? obj[key] : undefined;
    return typeof v === 'number' && isFinite(v) ? v : def;
  }

  function bool(obj, key, def) {
    var v = has(obj, key) ? obj[key] : undefined;
    return typeof v === 'boolean' ? v : def;
  }

  function arr(obj, key) {
    var v = has(obj, key) ? obj[key] : undefined;
    return Array.isArray(v) ? v : null;
  }

  // Parses a JSON text that must hold an object. Answers {value} or {error}.
  function parseObject(text) {
    if (typeof text !== 'string') {
      return { error: 'not a text' };
    }
    var v;
    try {
      v = JSON.parse(text);
    } catch (e) {
      return { error: 'not JSON: ' + e.message };
    }
    if (!isObject(v)) {
      return { error: 'not a JSON object' };
    }
    return { value: v };
  }

  function clone(v) {
    return v === undefined ? undefined : JSON.parse(JSON.stringify(v));
  }

  // A copy of a value read from JSON, the same as clone makes, that shares
  // its texts (a text cannot change): a member of the model tens of
  // megabytes long is not written out and read back to be copied.
  function copyJson(v) {
    if (Array.isArray(v)) {
      return v.map(copyJson);
    }
    if (!isObject(v)) {
      return v;
    }
    var out = {};
    Object.keys(v).forEach(function (k) {
      // As JSON.parse makes it: "__proto__" is a member like any other.
      Object.defineProperty(out, k, { value: copyJson(v[k]), enumerable: true, writable: true, configurable: true });
    });
    return out;
  }

  function sameJson(a, b) {
    return a === b || JSON.stringify(a) === JSON.stringify(b);
  }

  // JSON.stringify(v) followed by tail, as pieces whose concatenation is
  // that text: written member by member, and each element of an array
  // member on its own. A model of hundreds of pages written in one piece
  // made the engine grow one buffer by copying it again and again, each
  // time into memory it had to fault in afresh; a reply handed over in its
  // pieces is never one text of tens of megabytes in the page at all.
  function jsonPieces(v, tail) {
    if (!isObject(v) || Object.getPrototypeOf(v) !== Object.prototype) {
      return [JSON.stringify(v) + (tail || '')];
    }
    var parts = ['{'];
    Object.keys(v).forEach(function (k) {
      var value = v[k];
      var text;
      if (Array.isArray(value)) {
        text = value.length ? null : '[]';
      } else {
        text = JSON.stringify(value);
        if (text === undefined) {
          return;
        }
      }
      parts.push(parts.length > 1 ? ',' : '', JSON.stringify(k), ':');
      if (text !== null) {
        parts.push(text);
        return;
      }
      for (var i = 0; i < value.length; i++) {
        var written = JSON.stringify(value[i]);
        parts.push(i ? ',' : '[', written === undefined ? 'null' : written);
      }
      parts.push(']');
    });
    parts.push('}', tail || '');
    return parts;
  }

  // Compact JSON with members in ascending key order, as the program writes it.
  function sortedJson(v) {
    if (Array.isArray(v)) {
      return '[' + v.map(sortedJson).join(',') + ']';
    }
    if (isObject(v)) {
      return '{' + Object.keys(v).sort().map(function (k) {
        return JSON.stringify(k) + ':' + sortedJson(v[k]);
      }).join(',') + '}';
    }
    return JSON.stringify(v === undefined ? null : v);
  }

  function escapeHtml(s) {
    return String(s).replace(/[&<>"']/g, function (c) {
      return { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' }[c];
    });
  }

  // Last path component, with "/" or "\" as separators.
  function basename(path) {
    var s = String(path || '');
    var i = Math.max(s.lastIndexOf('/'), s.lastIndexOf('\\'));
    return i < 0 ? s : s.slice(i + 1);
  }

  function dirname(path) {
    var s = String(path || '');
    var i = Math.max(s.lastIndexOf('/'), s.lastIndexOf('\\'));
    return i < 0 ? '' : s.slice(0, i + 1);
  }

  // Numbers without needless digits: 8.333333333333332 -> 8.333333.
  function fmt(n) {
    var r = Math.round(n * 1e6) / 1e6;
    return String(r === 0 ? 0 : r);
  }

  function uniq(list) {
    var seen = new Set();
    return list.filter(function (x) {
      if (seen.has(x)) {
        return false;
      }
      seen.add(x);
      return true;
    });
  }

  // A list split at its commas outside brackets, parentheses and quotes
  // (a style's layers, a selector list), each item trimmed; empty items
  // are kept, so lists of one declaration's layers line up.
  function splitList(text) {
    var out = [];
    var depth = 0;
    var quote = '';
    var start = 0;
    for (var i = 0; i < text.length; i++) {
      var c = text[i];
      if (quote) {
        if (c === '\\') {
          i++;
        } else if (c === quote) {
          quote = '';
        }
      } else if (c === '"' || c === '\'') {
        quote = c;
      } else if (c === '(' || c === '[') {
        depth++;
      } else if (c === ')' || c === ']') {
        depth--;
      } else if (c === ',' && !depth) {
        out.push(text.slice(start, i).trim());
        start = i + 1;
      }
    }
    out.push(text.slice(start).trim());
    return out;
  }

  LE.util = {
    isObject: isObject, has: has, str: str, num: num, bool: bool, arr: arr,
    parseObject: parseObject, clone: clone, copyJson: copyJson, sameJson: sameJson, jsonPieces: jsonPieces, sortedJson: sortedJson,
    escapeHtml: escapeHtml, basename: basename, dirname: dirname, fmt: fmt, uniq: uniq, splitList: splitList
  };
})(window.LoomsteadEditor);
