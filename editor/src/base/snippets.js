/* The snippet file format (one file of the library's draggable_snippets
 * folder, sent by the program as raw text with 14202):
 *
 *   <!-- loomstead-snippet
 *   name: Hero banner
 *   group: Headers
 *   -->
 *   <div class="hero">...</div>
 *
 * A header comment with "name:" and "group:" lines, then the html fragment.
 * Anything else is not a snippet. editor/FORMAT.md describes it. */
(function (LE) {
  'use strict';

  var HEADER = /^\uFEFF?\s*<!--\s*loomstead-snippet\s*\n([\s\S]*?)-->\s*\n?/;
  var MAX_LENGTH = 2 * 1024 * 1024;

  function parse(text) {
    if (typeof text !== 'string' || text.length > MAX_LENGTH) {
      return null;
    }
    var m = HEADER.exec(text.replace(/\r\n?/g, '\n'));
    if (!m) {
      return null;
    }
    var fields = {};
    m[1].split('\n').forEach(function (line) {
      var k = line.indexOf(':');
      if (k > 0) {
        fields[line.slice(0, k).trim().toLowerCase()] = line.slice(k + 1).trim();
      }
    });
    var html = text.replace(/\r\n?/g, '\n').slice(m[0].length);
    if (!fields.name || !html.trim()) {
      return null;
    }
    return { name: fields.name, group: fields.group || 'Snippets', html: html };
  }

  LE.snippets = { parse: parse };
})(window.LoomsteadEditor);
