/* Builds the editor's own DOM. Texts are always set as text, never as
 * markup: page names, class names and snippet names come from projects. */
(function (LE) {
  'use strict';

  function h(tag, attrs, children) {
    var el = document.createElement(tag);
    Object.keys(attrs || {}).forEach(function (k) {
      var v = attrs[k];
      if (v === null || v === undefined || v === false) {
        return;
      }
      if (k === 'text') {
        el.textContent = String(v);
      } else if (k.indexOf('on') === 0 && typeof v === 'function') {
        el.addEventListener(k.slice(2), v);
      } else if (k === 'className') {
        el.className = v;
      } else {
        el.setAttribute(k, v === true ? '' : String(v));
      }
    });
    (children || []).forEach(function (c) {
      if (c !== null && c !== undefined) {
        el.appendChild(typeof c === 'string' ? document.createTextNode(c) : c);
      }
    });
    return el;
  }

  function clear(el) {
    while (el && el.firstChild) {
      el.removeChild(el.firstChild);
    }
  }

  function field(label, input) {
    return h('label', { className: 'ls-field' }, [h('span', { text: label }), input]);
  }

  LE.dom = { h: h, clear: clear, field: field };
})(window.LoomsteadEditor);
