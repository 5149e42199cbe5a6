/* Page html to document tree and back, and the inert copy the canvas shows.
 *
 * A page is parsed with DOMParser into a document that never runs or loads
 * anything. The tree keeps everything the page holds (comments, scripts,
 * svg, unknown tags), so a page the user edited is written back with all of
 * it; a page the user did not edit is never written back at all (its given
 * text is answered byte for byte, see project.js).
 *
 * The canvas gets a sanitised copy: no scripts, no event attributes, no
 * javascript: addresses, no meta refresh or <base>, no frames or objects
 * (shown as placeholders). Every decision is made on the name after any
 * prefix ("foo:script" is a script), the name the canvas copy is made with.
 * The canvas document also carries a script-src 'none' policy as a second
 * wall. */
(function (LE) {
  'use strict';

  var DROP_IN_CANVAS = new Set(['SCRIPT', 'NOSCRIPT', 'BASE', 'TITLE', 'TEMPLATE', 'PORTAL', 'ANIMATE', 'SET',
    'ANIMATEMOTION', 'ANIMATETRANSFORM', 'HANDLER', 'LISTENER']);
  var PLACEHOLDER_IN_CANVAS = new Set(['IFRAME', 'FRAME', 'FRAMESET', 'OBJECT', 'EMBED', 'APPLET']);
  var URL_ATTRS = new Set(['href', 'src', 'action', 'formaction', 'xlink:href', 'data', 'poster', 'background',
    'values', 'to', 'from', 'by', 'srcset', 'ping', 'cite', 'longdesc', 'lowsrc', 'dynsrc', 'manifest', 'codebase']);

  // The name of an element or attribute after any prefix, in its own case:
  // the HTML parser keeps "foo:script" whole, while createElementNS would
  // make a live script of it.
  function localPart(name) {
    var n = String(name || '');
    return n.slice(n.lastIndexOf(':') + 1);
  }

  function localTag(node) {
    return localPart(node.localName || node.tagName).toUpperCase();
  }

  function parse(html) {
    var text = typeof html === 'string' ? html : '';
    var doc = new DOMParser().parseFromString(text, 'text/html');
    if (!doc || !doc.documentElement) {
      doc = document.implementation.createHTMLDocument('');
    }
    if (!doc.body) {
      doc.documentElement.appendChild(doc.createElement('body'));
    }
    return doc;
  }

  function doctypeText(doc) {
    var dt = doc.doctype;
    if (!dt) {
      return '';
    }
    var s = '<!DOCTYPE ' + dt.name;
    if (dt.publicId) {
      s += ' PUBLIC "' + dt.publicId + '"';
      if (dt.systemId) {
        s += ' "' + dt.systemId + '"';
      }
    } else if (dt.systemId) {
      s += ' SYSTEM "' + dt.systemId + '"';
    }
    return s + '>\n';
  }

  function serialize(doc) {
    return doctypeText(doc) + doc.documentElement.outerHTML;
  }

  // Parses an html fragment (a snippet, a clipboard entry) into nodes owned
  // by the given document.
  function parseFragment(html, ownerDoc) {
    var d = parse('<!DOCTYPE html><html><head></head><body>' + html + '</body></html>');
    var frag = ownerDoc.createDocumentFragment();
    Array.prototype.slice.call(d.body.childNodes).forEach(function (n) {
      frag.appendChild(ownerDoc.importNode(n, true));
    });
    return frag;
  }

  function unsafeUrl(value) {
    // Browsers ignore control characters and blanks inside the scheme.
    var v = String(value).replace(/[\u0000-\u0020\u007f-\u00a0]+/g, '').toLowerCase();
    return /^(javascript|vbscript|livescript):/.test(v) || /^data:(text\/html|application\/xhtml|image\/svg)/.test(v) ||
      /(^|[\s,])(javascript|vbscript):/.test(String(value).toLowerCase());
  }

  // Whether an attribute of that name holds an address (any prefix, any
  // case; every kind of href among them).
  function isAddressAttr(name) {
    var full = String(name).toLowerCase();
    var n = localPart(full);
    return URL_ATTRS.has(full) || URL_ATTRS.has(n) || n.indexOf('href') >= 0;
  }

  function safeAttr(el, name, value) {
    var full = String(name).toLowerCase();
    var n = localPart(full);
    if (n.indexOf('on') === 0 || n === 'srcdoc' || n === 'contenteditable' || n === 'autofocus' ||
        n === 'target' || n === 'formtarget' || n === 'http-equiv' || n === 'is') {
      return false;
    }
    if (isAddressAttr(full) && unsafeUrl(value)) {
      return false;
    }
    if (n === 'attributename' && /href/i.test(value)) {
      return false; // svg animation that would rewrite an address
    }
    return true;
  }

  // The safe attributes of a tree element onto its canvas copy, in place of
  // every attribute the copy had. aside(node, el, name, value), when given,
  // may take an attribute instead (true): it is then not set.
  function copyAttributes(node, el, aside) {
    Array.prototype.slice.call(el.attributes).forEach(function (a) {
      el.removeAttributeNode(a);
    });
    Array.prototype.forEach.call(node.attributes, function (a) {
      if (safeAttr(node, a.name, a.value) && !(aside && aside(node, el, a.name, a.value))) {
        try {
          if (a.namespaceURI) {
            el.setAttributeNS(a.namespaceURI, a.name, a.value);
          } else {
            el.setAttribute(a.name, a.value);
          }
        } catch (e) {
          // an attribute name the target document refuses is left out
        }
      }
    });
  }

  // Whether inertCopy shows the element as a placeholder, not as itself.
  function isPlaceholder(node) {
    return node.nodeType === 1 && PLACEHOLDER_IN_CANVAS.has(localPart(node.localName || node.tagName).toUpperCase());
  }

  // Copies a tree node into the canvas document in its inert form. "link"
  // receives (canvasNode, treeNode) for every copied element; "aside" is
  // copyAttributes' own.
  function inertCopy(node, targetDoc, link, aside) {
    if (node.nodeType === 3) {
      return targetDoc.createTextNode(node.nodeValue);
    }
    if (node.nodeType === 8) {
      return null;
    }
    if (node.nodeType !== 1) {
      return null;
    }
    var local = localPart(node.localName || node.tagName);
    var tag = local.toUpperCase();
    if (DROP_IN_CANVAS.has(tag) || (tag === 'META' && node.hasAttribute('http-equiv')) ||
        (tag === 'LINK' && !/^\s*stylesheet\s*$/i.test(node.getAttribute('rel') || ''))) {
      return null;
    }
    if (PLACEHOLDER_IN_CANVAS.has(tag)) {
      var ph = targetDoc.createElement('div');
      ph.className = 'ls-inert-embed';
      ph.textContent = 'embedded ' + tag.toLowerCase();
      link(ph, node);
      return ph;
    }
    var ns = node.namespaceURI || 'http://www.w3.org/1999/xhtml';
    var el;
    try {
      el = targetDoc.createElementNS(ns, local);
    } catch (e) {
      el = targetDoc.createElement('span');
    }
    copyAttributes(node, el, aside);
    Array.prototype.forEach.call(node.childNodes, function (c) {
      var cc = inertCopy(c, targetDoc, link, aside);
      if (cc) {
        el.appendChild(cc);
      }
    });
    link(el, node);
    return el;
  }

  // Inline content of an element edited in place, back into the tree:
  // only text, line breaks and simple inline formatting survive.
  var INLINE_KEEP = new Set(['B', 'STRONG', 'I', 'EM', 'U', 'A', 'BR', 'SPAN', 'SMALL', 'SUB', 'SUP', 'CODE']);
  var INLINE_DROP = new Set(['SCRIPT', 'STYLE', 'TEMPLATE', 'NOSCRIPT', 'IFRAME', 'FRAME', 'OBJECT', 'EMBED',
    'SVG', 'MATH', 'IMG', 'VIDEO', 'AUDIO', 'INPUT', 'SELECT', 'TEXTAREA', 'BUTTON']);

  function cleanInline(sourceEl, targetDoc) {
    var frag = targetDoc.createDocumentFragment();
    Array.prototype.forEach.call(sourceEl.childNodes, function (n) {
      if (n.nodeType === 3) {
        frag.appendChild(targetDoc.createTextNode(n.nodeValue));
      } else if (n.nodeType === 1) {
        var tag = localTag(n);
        if (tag === 'DIV' || tag === 'P') {
          if (frag.childNodes.length) {
            frag.appendChild(targetDoc.createElement('br'));
          }
          frag.appendChild(cleanInline(n, targetDoc));
        } else if (INLINE_KEEP.has(tag)) {
          var el = targetDoc.createElement(tag.toLowerCase());
          if (tag === 'A') {
            var href = n.getAttribute('href');
            if (href !== null && !unsafeUrl(href)) {
              el.setAttribute('href', href);
            }
          }
          ['class', 'id', 'title'].forEach(function (a) {
            if (n.hasAttribute(a) && !/\bls-/.test(n.getAttribute(a))) {
              el.setAttribute(a, n.getAttribute(a));
            }
          });
          el.appendChild(cleanInline(n, targetDoc));
          frag.appendChild(el);
        } else if (!INLINE_DROP.has(tag)) {
          frag.appendChild(cleanInline(n, targetDoc));
        }
      }
    });
    return frag;
  }

  LE.html = {
    parse: parse, serialize: serialize, parseFragment: parseFragment, inertCopy: inertCopy,
    copyAttributes: copyAttributes, isPlaceholder: isPlaceholder,
    unsafeUrl: unsafeUrl, isAddressAttr: isAddressAttr, safeAttr: safeAttr, cleanInline: cleanInline
  };
})(window.LoomsteadEditor);
