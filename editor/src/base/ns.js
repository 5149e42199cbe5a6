/* The editor's one global namespace. Every script file adds to it inside its
 * own function; nothing else becomes global until the start function runs in
 * a document that carries the editor's marker (see bridge/boot.js). */
(function (root) {
  'use strict';
  var LE = root.LoomsteadEditor || {};
  root.LoomsteadEditor = LE;
  LE.version = '1.1.0';
  // <html data-loomstead-editor="page"> marks the editor's own document.
  LE.MARKER_ATTR = 'data-loomstead-editor';
  LE.MARKER_VALUE = 'page';
})(window);
