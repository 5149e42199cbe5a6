/* The canvas: a child frame whose document is built from the current page's
 * tree in its inert form (see base/html-codec.js). The frame's own policy
 * refuses every script as well. The canvas only reflects the tree: it is
 * rebuilt after every change, and maps each shown element back to its tree
 * node for selection and dropping. Overlays (selection outline, name label,
 * column handles, drop indicator) are drawn inside the frame but are never
 * part of the tree. The frame shows no vertical scrollbar of its own (see
 * canvas-scroll.js), so its media queries see exactly the width chosen.
 *
 * Redraws copy only what changed: an edit, an undo or a redo copies again
 * the elements whose children or attributes its operations touched, and
 * keeps every other shown element (and the pictures it has decoded); a page
 * switch puts back the copy of a page shown before when its tree has not
 * changed since.
 *
 * A picture is fetched and decoded only once it comes near the frame's
 * window: until then its copy keeps its address aside (the tree keeps it as
 * it is) and holds a box of some height, so that a page of many photos does
 * not read and decode them all to open.
 *
 * A project picture ("images/<name>") is shown from the copy the program
 * scales to the size the canvas draws it at, when the program makes one:
 * a camera photo drawn a few hundred pixels wide is then never decoded
 * whole. A picture drawn wider later (a wider canvas) gets a wider copy; one
 * drawn at its own size (nothing sets its width) shows its own address. Only
 * the copy in the canvas has that address. Whatever address a picture is
 * shown from, the engine's load of it passes the program's gate, which
 * answers with the program's copy of the picture, or with an empty box of
 * its size and name when no copy can be made. */
(function (LE) {
  'use strict';
  var S = LE.state;
  var U = LE.util;
  var h = LE.dom.h;

  // The engine decodes data: addresses itself, past the program's gate
  // (the view's network access), which answers every other picture's load
  // with the program's copy of it: the canvas shows a data: address under
  // the gate's own scheme (gatedAddress), and its policy refuses any data:
  // picture left out, so that one shows nothing rather than its bytes.
  var INLINE_SCHEME = 'loomstead-inline:';
  var POLICY = "script-src 'none'; object-src 'none'; frame-src 'none'; child-src 'none'; form-action 'none'; " +
    'img-src file: http: https: ftp: ' + INLINE_SCHEME;
  // The editor's own file: the gate passes it as it is.
  var MISSING_MARK = (function () {
    try {
      return new URL('css/missing-mark.svg', document.baseURI).href;
    } catch (e) {
      return 'css/missing-mark.svg';
    }
  })();
  var OVERLAY_CSS = [
    '#ls-root { overflow-y: hidden !important; }',
    '#ls-overlay, #ls-overlay * { box-sizing: border-box !important; }',
    '#ls-overlay { position: absolute !important; left: 0 !important; top: 0 !important; width: 0 !important;' +
      ' height: 0 !important; margin: 0 !important; padding: 0 !important; border: 0 !important;' +
      ' z-index: 2147483000 !important; pointer-events: none !important; }',
    '#ls-sel { position: absolute !important; border: 2px solid #1f7ae0 !important; pointer-events: none !important;' +
      ' display: none; }',
    '#ls-sel-label { position: absolute !important; font: 11px/16px sans-serif !important; color: #fff !important;' +
      ' background: #1f7ae0 !important; padding: 0 4px !important; white-space: nowrap !important;' +
      ' pointer-events: none !important; display: none; }',
    '.ls-handle { position: absolute !important; width: 8px !important; background: rgba(31,122,224,0.6) !important;' +
      ' cursor: ew-resize !important; pointer-events: auto !important; display: none; }',
    '#ls-drop { position: absolute !important; background: #e0711f !important; pointer-events: none !important;' +
      ' display: none; }',
    '#ls-drop.ls-drop-box { background: rgba(224,113,31,0.15) !important; border: 2px solid #e0711f !important; }',
    // Empty columns, rows and containers take drops: the canvas gives them
    // a height and a frame (never the page or its export).
    'html:not(.ls-preview) .ls-empty { min-height: 48px !important;' +
      ' outline: 1px dashed rgba(31,122,224,0.7) !important; outline-offset: -4px;' +
      ' background-color: rgba(31,122,224,0.05) !important; }',
    // The engine's own drag of images and links would take the mouse away
    // from the editor's dragging.
    'html:not(.ls-preview) img, html:not(.ls-preview) a { -webkit-user-drag: none !important; }',
    '.ls-inert-embed { min-height: 40px; padding: 8px; border: 1px dashed #999; color: #666; font: 12px sans-serif;' +
      ' background: #f4f4f4; }',
    // A picture not fetched yet: room for it, so that only those near the
    // window count as near. One whose style sets its height in pixels has
    // that box already: its copy is made of the box's size from the start.
    'img.ls-held:not(.ls-sized) { min-height: 150px !important; }',
    // A picture whose file is missing: a mark of its own in page pixels
    // (smaller in a smaller box), which the view's zoom scales; the engine's
    // own stays 16 screen pixels whatever the zoom.
    'img.ls-missing { content: url("' + MISSING_MARK + '") !important; object-fit: scale-down !important;' +
      ' object-position: 50% 50% !important; outline: 1px solid #c8c8c8; outline-offset: -1px; }',
    '.ls-editing { outline: 2px dashed #e0711f !important; }',
    // The guides' colours are opaque: the engine draws a dotted or dashed
    // line of a translucent colour through a layer of its own at every
    // paint, which made a frame of a scroll cost several times a bare
    // view's. On a white page they are the translucent blue and orange.
    // Where the zoom makes them two or more device pixels wide, guides.js
    // draws Quernstone's from strips of the same dots.
    'html.ls-show-grid .qs-col, html.ls-show-grid .row > [class*="span"],' +
      ' html.ls-show-grid .row-fluid > [class*="span"] { outline: 1px dotted #9ac3f1; outline-offset: -1px; }',
    'html.ls-show-grid .qs-row, html.ls-show-grid .row, html.ls-show-grid .row-fluid {' +
      ' outline: 1px dashed #f4cdb1; outline-offset: -1px; }',
    'html.ls-preview.ls-show-grid * { outline: none !important; }',
    'html.ls-preview #ls-overlay { display: none !important; }'
  ].join('\n');

  var frame = null;
  var map = new Map();   // tree node -> canvas element
  var pageStyleNodes = [];
  var shown = null;      // {rec, doc}: the page tree the canvas shows
  // Copies of pages shown before, by page record: {doc, nodes, attrs,
  // styles, map}. Dropped when an entry touches their page.
  var kept = new Map();
  var KEPT_PAGES = 8;
  // Tree pictures the canvas has given their address: a new copy of one
  // shows it at once.
  var fetched = new WeakSet();
  // Tree pictures whose file failed to load, with the address that failed.
  var failed = new WeakMap();
  var loading = [];      // pictures given their address, still loading
  var turn = 0;          // the timer of showNear's next turn
  var sheetWait = 0;     // the timer bounding a wait for the style sheets
  var fitTurn = 0;       // the timer of the copies' fit after a resize
  var FIT_AFTER_MS = 200;

  function cdoc() {
    return frame && frame.contentDocument;
  }

  function layoutBase(rec) {
    var dir = rec && rec.pagePath ? U.dirname(rec.pagePath) : '';
    if (!/^[A-Za-z0-9_/-]+\/$/.test(dir) || dir.split('/').indexOf('..') >= 0) {
      dir = 'layout/';
    }
    try {
      return new URL(dir, document.baseURI).href;
    } catch (e) {
      return dir;
    }
  }

  function writeSkeleton() {
    var d = cdoc();
    d.open();
    d.write('<!DOCTYPE html><html id="ls-root"><head><meta charset="utf-8">' +
      '<meta http-equiv="Content-Security-Policy" content="' + POLICY + '">' +
      '<base href="' + U.escapeHtml(layoutBase(S.currentPage())) + '"></head><body></body></html>');
    d.close();
    // Guides for rows and columns; preview hides them.
    d.documentElement.classList.add('ls-show-grid');
    var style = d.createElement('style');
    style.id = 'ls-canvas-style';
    style.textContent = OVERLAY_CSS;
    d.head.appendChild(style);
    LE.canvasEvents.attach(d);
    LE.canvasScroll.attach(d);
    d.addEventListener('load', onLoaded, true);
    d.addEventListener('error', onLoaded, true);
    // A narrower window reflows the page under the selection outline.
    // A wider one may draw pictures wider than their copies.
    // Copies fit the width the window settles at: the steps of a window
    // being dragged wider are drawn from the copies the pictures have.
    // A new zoom changes the frame's size too.
    d.defaultView.addEventListener('resize', function () {
      LE.guides.fit(d);
      LE.overlay.update();
      clearTimeout(fitTurn);
      fitTurn = setTimeout(function () {
        fitTurn = 0;
        fitCopies(d);
        tellSoon();
      }, FIT_AFTER_MS);
    });
  }

  function frameworkLinks() {
    var d = cdoc();
    Array.prototype.slice.call(d.querySelectorAll('link[data-ls-fw]')).forEach(function (l) {
      l.parentNode.removeChild(l);
    });
    var policyAnchor = d.getElementById('ls-grid-style') || null;
    var hrefs = S.components.map(function (c) {
      return 'framework/' + S.settings.framework + '/css/' + c + '.css';
    });
    if (S.wireframe.cssfullpath && LE.exporter.safeRelPath(S.wireframe.cssfullpath)) {
      hrefs.push(S.wireframe.cssfullpath);
    }
    var first = d.head.querySelector('[data-ls-page]') || policyAnchor;
    hrefs.forEach(function (href) {
      var l = d.createElement('link');
      l.setAttribute('rel', 'stylesheet');
      l.setAttribute('href', href);
      l.setAttribute('data-ls-fw', '');
      d.head.insertBefore(l, first);
    });
  }

  function styleEl(id) {
    var d = cdoc();
    var el = d.getElementById(id);
    if (!el) {
      el = d.createElement('style');
      el.id = id;
      d.head.appendChild(el);
    }
    return el;
  }

  function applyStyles() {
    if (!cdoc() || !S.settings) {
      return;
    }
    styleEl('ls-grid-style').textContent = LE.gridCss.generate(S.settings);
    styleEl('ls-elements-style').textContent = S.elementsCss;
    fitFill();
    LE.guides.fit(cdoc());
  }

  // Whether a computed colour covers what lies under it.
  function opaque(colour) {
    var m = /^rgba\((?:[^,]*,){3}\s*([\d.]+)\)$/.exec(colour);
    return colour !== 'transparent' && (!m || Number(m[1]) >= 1);
  }

  // The frame shows white where the page paints nothing, as a browser
  // shows a page; the engine leaves a frame's page without a background
  // of its own unfilled. A page whose root is filled by an opaque colour
  // of its own (the root's, or the body's that the root takes) is not
  // filled twice at every paint.
  function fitFill() {
    var d = cdoc();
    if (!frame || !d || !d.documentElement) {
      return;
    }
    var w = d.defaultView;
    var root = w.getComputedStyle(d.documentElement);
    var colour = root.backgroundColor;
    if (!opaque(colour) && root.backgroundImage === 'none' && d.body) {
      colour = w.getComputedStyle(d.body).backgroundColor;
    }
    var covers = opaque(colour) && root.opacity === '1' && root.visibility === 'visible' &&
      (root.transform || root.webkitTransform || 'none') === 'none';
    if (frame.classList.contains('ls-page-fills') !== covers) {
      frame.classList.toggle('ls-page-fills', covers);
    }
  }

  // A column, row or container with nothing in it but blanks.
  function isEmptyHolder(node) {
    var k = LE.grid.kindOf(node, S.settings ? S.settings.framework : 'quernstone');
    if (k !== 'column' && k !== 'row' && k !== 'container') {
      return false;
    }
    return !node.firstElementChild && !/\S/.test(node.textContent || '');
  }

  // A data: address as the canvas shows it: under the gate's scheme.
  function gatedAddress(value) {
    var m = /^\s*data:/i.exec(value);
    return m ? INLINE_SCHEME + String(value).slice(m[0].length) : value;
  }

  // Style text with its data: addresses (in url(), or a candidate of an
  // image set) under the gate's scheme.
  function gatedCss(text) {
    return /data:/i.test(text) ?
      String(text).replace(/(url\(\s*["']?\s*|image-set\((?:[^)"']|"[^"]*"|'[^']*')*?["'])data:/gi,
        '$1' + INLINE_SCHEME) : text;
  }

  // A srcset's data: candidates under the gate's scheme (a data: address
  // holds a comma before its payload, never before "data:").
  function gatedSrcset(value) {
    return String(value).replace(/(^|,)(\s*)data:/gi, '$1$2' + INLINE_SCHEME);
  }

  // Any attribute's value as the canvas shows it: only addresses and
  // styles name pictures; other text shows as typed.
  function gatedValue(name, value) {
    var n = String(name).toLowerCase();
    if (n === 'style') {
      return gatedCss(value);
    }
    if (n === 'srcset') {
      return gatedSrcset(value);
    }
    return LE.html.isAddressAttr(n) ? gatedAddress(value) : value;
  }

  // A style element's text as the canvas shows it.
  function gateStyle(el) {
    if (el && String(el.localName).toLowerCase() === 'style' && /data:/i.test(el.textContent)) {
      el.textContent = gatedCss(el.textContent);
    }
  }

  // Page address of a project picture -> {width: the widest it was asked
  // for, in CSS pixels; address: its scaled copy's, or '' to show its own
  // file}; asked of the program again only when drawn wider.
  var scaledOf = new Map();
  var PROJECT_PICTURE = /^images\/[0-9a-f]{64}\.[a-z]+$/;
  var SCALED_COPY = /^scaled\/[0-9a-f]{64}-[0-9]+(w|x[0-9]+)\.(jpg|png)$/;

  // The address to show src from when drawn width CSS pixels wide from the
  // page's left edge left (none: whatever copy it has). The program makes
  // the copy as wide as the screen's pixels it is drawn on, so that the
  // engine draws it without scaling it; with height (top from the page's
  // top edge), a box of another shape than the picture's, the copy is of
  // the box's size, asked once a box.
  function shownAddress(src, width, left, height, top) {
    if (!PROJECT_PICTURE.test(src)) {
      return gatedAddress(src);
    }
    var want = width > 0 ? width : 0;
    var key = want && height > 0 ? src + ' ' + want + ' ' + left + ' ' + height + ' ' + top : src;
    var known = scaledOf.get(key);
    if (key !== src && scaledOf.has(src) && !scaledOf.get(src).address) {
      known = scaledOf.get(src);
    }
    if (!known || (known.address && want > known.width)) {
      var copy = want ? LE.bus.scaledPicture(src, want, left, key !== src ? height : 0, top) :
        LE.bus.scaledPicture(src);
      known = { width: want || Infinity, address: SCALED_COPY.test(copy) ? copy : '' };
      scaledOf.set(key, known);
    }
    return known.address || src;
  }

  // The height of el's box when the page sets it (its height attribute or
  // style, as widthIsSet reads a width) and the picture is stretched over
  // its box rather than fitted inside it; 0 when the picture's own shape
  // lays the box out, which a copy of another shape would change.
  function boxHeight(el, r) {
    var set = el.getAttribute('height') || (el.style && el.style.height);
    if (!set || /^\s*auto\s*$/i.test(set) || !(r.height > 0)) {
      return 0;
    }
    var st = el.ownerDocument.defaultView.getComputedStyle(el);
    var fit = st && (st.objectFit || st.webkitObjectFit);
    return fit && fit !== 'fill' ? 0 : r.height;
  }

  // Any other picture the gate answers (a file, the network, an inline
  // address) is told to the program with the width it will be drawn at
  // before its address is given: the gate's copy of it is made that wide,
  // never as wide as the screen. Address -> the widest told, CSS pixels.
  var toldWidth = new Map();

  function tellDrawn(el, src, width, left, candidate) {
    if ((!candidate && PROJECT_PICTURE.test(src)) || SCALED_COPY.test(src) || SCALED_DRAWING.test(src) ||
        !(width > 0) || !src) {
      return;
    }
    var address;
    try {
      address = new URL(gatedAddress(src), el.ownerDocument.baseURI).href;
    } catch (e) {
      return;
    }
    if (!GATED.test(address) || (toldWidth.get(address) || 0) >= width) {
      return;
    }
    toldWidth.set(address, width);
    LE.bus.drawnPicture(address, width, 0, left, 0);
  }

  // A srcset's candidates' addresses, as the engine reads them: an
  // address runs to the first blank (a data: address keeps its comma),
  // its descriptors to the next comma outside brackets.
  function srcsetAddresses(value) {
    var s = String(value);
    var out = [];
    var i = 0;
    while (i < s.length) {
      while (i < s.length && /[\s,]/.test(s[i])) {
        i++;
      }
      var start = i;
      while (i < s.length && !/\s/.test(s[i])) {
        i++;
      }
      var address = s.slice(start, i);
      if (/,$/.test(address)) {
        address = address.replace(/,+$/, '');
      } else {
        for (var depth = 0; i < s.length && (s[i] !== ',' || depth > 0); i++) {
          depth += s[i] === '(' ? 1 : s[i] === ')' ? -1 : 0;
        }
      }
      if (address) {
        out.push(address);
      }
    }
    return out;
  }

  // A srcset's candidates are told the width the picture is drawn at: the
  // engine loads the one it picks, whose copy is then made that wide.
  // Project pictures among them included: the engine loads their own files.
  function tellCandidates(el, srcset, width, left) {
    if (!(width > 0)) {
      return;
    }
    srcsetAddresses(gatedSrcset(srcset)).forEach(function (candidate) {
      tellDrawn(el, candidate, width, left, true);
    });
  }

  // The candidates of a picture element's sources, for its img el.
  function tellSources(el, width, left) {
    var holder = el.parentElement;
    if (holder && String(holder.localName).toLowerCase() === 'picture') {
      Array.prototype.forEach.call(holder.children, function (source) {
        if (String(source.localName).toLowerCase() === 'source' && source.getAttribute('srcset')) {
          tellCandidates(el, source.getAttribute('srcset'), width, left);
        }
      });
    }
  }

  // A background picture's box and how it is drawn in it, told before the
  // gate answers its load (which comes as soon as its element is styled,
  // and waits for this): address -> 'fit width height' told, CSS pixels.
  var toldBackground = new Map();
  var tellTurn = 0;

  // One side of a background-size in CSS pixels of a box side of whole
  // pixels; 0 for auto.
  function sizeSide(value, whole) {
    var m = /^([\d.]+)(px|%)$/.exec(value || '');
    return !m ? 0 : m[2] === '%' ? whole * Number(m[1]) / 100 : Number(m[1]);
  }

  // Tells the program how each picture of el's backgrounds is drawn: to
  // cover or fit its box, or at a width or height of its own. One drawn at
  // its own size (background-size auto) is told nothing: only its own
  // size tells its width.
  function tellBackgrounds(el, st) {
    var images = U.splitList(st.backgroundImage);
    var sizes = U.splitList(st.backgroundSize || 'auto');
    var origins = U.splitList(st.backgroundOrigin || 'padding-box');
    var r = el.getBoundingClientRect();
    images.forEach(function (image, k) {
      var m = /^url\(\s*(["']?)([\s\S]*)\1\s*\)$/i.exec(image);
      if (!m || !GATED.test(m[2])) {
        return;
      }
      var origin = origins[k % origins.length];
      var w = origin === 'border-box' ? r.width : el.clientWidth || r.width;
      var h = origin === 'border-box' ? r.height : el.clientHeight || r.height;
      if (origin === 'content-box') {
        w -= parseFloat(st.paddingLeft) + parseFloat(st.paddingRight);
        h -= parseFloat(st.paddingTop) + parseFloat(st.paddingBottom);
      }
      var size = sizes[k % sizes.length].split(/\s+/);
      var fit = size[0];
      if (fit !== 'cover' && fit !== 'contain') {
        var across = sizeSide(size[0], w);
        var down = sizeSide(size[1], h);
        fit = across > 0 ? 'width' : down > 0 ? 'height' : '';
        w = across;
        h = down;
      }
      w = Math.max(1, w);
      h = Math.max(1, h);
      var was = toldBackground.get(m[2]);
      var told = fit + ' ' + Math.ceil(w) + ' ' + Math.ceil(h);
      if (!fit || was === told) {
        return;
      }
      toldBackground.set(m[2], told);
      LE.bus.backgroundPicture(m[2], fit, w, h);
    });
  }

  // Tells the program the widths of the pictures the canvas document d
  // shows, then that it has told them: backgrounds, and pictures whose
  // address was given since (a srcset an edit changed). Waits for the
  // framework's style sheets, as the pictures' copies do.
  function tellShown() {
    tellTurn = 0;
    var d = cdoc();
    if (!d || !d.body) {
      return;
    }
    if (sheetsPending(d, Date.now())) {
      tellTurn = setTimeout(tellShown, SLOW_MS);
      return;
    }
    var w = d.defaultView;
    // Every element when a style sheet names a picture, else those whose
    // own style does: a page's edit costs no look at each of its elements.
    var styled = sheetsNamePictures(d) ? d.querySelectorAll('*') : d.querySelectorAll('[style*="url"]');
    Array.prototype.forEach.call(styled, function (el) {
      var st = w.getComputedStyle(el);
      if (st && /url\(/i.test(st.backgroundImage || '')) {
        tellBackgrounds(el, st);
      }
    });
    Array.prototype.forEach.call(d.images, function (el) {
      var r = el.__lsHeld ? null : el.getBoundingClientRect();
      // Told once a width (an address long as its picture is read no more).
      if (r && !(el.__lsToldAt >= r.width)) {
        el.__lsToldAt = r.width;
        var srcset = el.getAttribute('srcset');
        if (srcset) {
          tellCandidates(el, srcset, r.width, pageLeft(el, r));
        }
        tellSources(el, r.width, pageLeft(el, r));
        tellDrawn(el, el.getAttribute('src') || '', r.width, pageLeft(el, r));
      }
    });
    LE.bus.picturesTold();
  }

  // Whether a style sheet of d names a picture (an unreadable one may).
  var sheetNames = new WeakMap();
  function sheetsNamePictures(d) {
    return Array.prototype.some.call(d.styleSheets, function (sheet) {
      var node = sheet.ownerNode;
      if (node && /^ls-(canvas|guide)-style$/.test(node.id || '')) {
        return false;
      }
      if (!sheetNames.has(sheet)) {
        var names = true;
        try {
          // A font's address names no picture.
          names = Array.prototype.some.call(sheet.cssRules, function (rule) {
            return rule.type !== 5 && /url\(|image-set/i.test(rule.cssText);
          });
        } catch (e) {
          names = true;
        }
        sheetNames.set(sheet, names);
      }
      return sheetNames.get(sheet);
    });
  }

  // After the canvas's content or layout changed.
  function tellSoon() {
    if (!tellTurn) {
      tellTurn = setTimeout(tellShown, 0);
    }
  }

  function widthIsSet(el) {
    return !!(el.getAttribute('width') || (el.style && el.style.width) || !el.parentElement);
  }

  // The width of the content of a picture's holder, in CSS pixels: what a
  // picture fitting it takes (a framework column's padding is its gutter).
  function contentWidth(holder) {
    var w = holder.getBoundingClientRect().width;
    var st = holder.ownerDocument.defaultView.getComputedStyle(holder);
    if (st) {
      ['paddingLeft', 'paddingRight', 'borderLeftWidth', 'borderRightWidth'].forEach(function (side) {
        w -= parseFloat(st[side]) || 0;
      });
    }
    return Math.max(0, w);
  }

  // The width a held picture will be drawn at: its own when its page sets
  // it, else at most its holder's content (a photo that fits its column).
  function drawnWidth(el, r) {
    return widthIsSet(el) ? r.width : Math.max(r.width, contentWidth(el.parentElement));
  }

  // How far a box lies from the page's left edge, in CSS pixels.
  function pageLeft(el, r) {
    var w = el.ownerDocument.defaultView;
    return r.left + (w ? w.pageXOffset : 0);
  }

  // And from its top edge.
  function pageTop(el, r) {
    var w = el.ownerDocument.defaultView;
    return r.top + (w ? w.pageYOffset : 0);
  }

  // A copy that could not be made: the picture's own file, from now on
  // (a project picture's address, which the gate's scheme leaves as it is).
  function showOwnFile(el) {
    var src = el.__lsOriginal;
    if (src && el.getAttribute('src') !== src) {
      scaledOf.set(src, { width: Infinity, address: '' });
      el.__lsOriginal = null;
      el.setAttribute('src', src);
    }
  }

  // A picture shown from a copy that has loaded: drawn at the copy's own
  // size, nothing sets its width, and it shows its own file (the size the
  // page gives it); drawn wider than its copy, it gets a wider one.
  function fitCopy(el) {
    var src = el.__lsOriginal;
    if (!src || !el.complete || !el.naturalWidth) {
      return;
    }
    var r = el.getBoundingClientRect();
    var w = r.width;
    if (!widthIsSet(el) && Math.abs(w - el.naturalWidth) < 0.5 &&
        w < contentWidth(el.parentElement) - 0.5) {
      showOwnFile(el);
      return;
    }
    var shown = shownAddress(src, w, pageLeft(el, r), boxHeight(el, r), pageTop(el, r));
    if (shown !== el.getAttribute('src')) {
      el.setAttribute('src', shown);
    }
  }

  function fitCopies(d) {
    drawScale = LE.guides.deviceScale();
    Array.prototype.forEach.call(d.querySelectorAll('img'), function (el) {
      fitCopy(el);
      fitDrawing(el);
    });
  }

  // The program draws an SVG (of the project, a file, the network or an
  // inline address) at its own size times the view's scale, or narrower
  // when told so before its load; one shown larger, or since
  // the view was zoomed in, gets a drawing of the size it is shown at (in
  // the picture's own sizing, so nothing moves). An address that names an
  // SVG is asked about once it has loaded (one of a view box alone has no
  // size of its own: the engine gives it the box's, as its natural size);
  // any other picture only when shown larger than its natural size (the
  // program answers nothing for one that is no SVG), and once a size.
  var SCALED_DRAWING = /^scaled\/[0-9a-f]{64}-[0-9]+w\.svg$/;
  var GATED = /^(file|https?|ftp|loomstead-inline):/i;
  var SVG_ADDRESS = /^loomstead-inline:\s*image\/svg|^[^?#]*\.svgz?([?#]|$)/i;
  var drawScale = 0;     // the view's device pixels a CSS pixel
  var toFit = [];        // pictures loaded since the last fit of drawings
  var drawingTurn = 0;

  function fitDrawing(el) {
    if (el.__lsOriginal || !el.complete || !el.naturalWidth) {
      return;
    }
    var shown = el.getAttribute('src') || '';
    var from = el.__lsDrawingOf || el.src;
    // A project's photos have their copies (fitCopy); its SVGs are drawn
    // as any other.
    if (!GATED.test(from) || (PROJECT_PICTURE.test(shown) && !SVG_ADDRESS.test(shown)) || SCALED_COPY.test(shown)) {
      return;
    }
    var r = el.getBoundingClientRect();
    var scale = drawScale || (drawScale = LE.guides.deviceScale());
    var fit = el.__lsFit || (SVG_ADDRESS.test(from) ? { width: 0, height: 0, scale: scale } :
      { width: el.naturalWidth, height: el.naturalHeight, scale: scale });
    el.__lsFit = fit;
    if (r.width <= fit.width + 0.5 && r.height <= fit.height + 0.5 && scale <= fit.scale) {
      return;
    }
    el.__lsFit = { width: Math.max(r.width, fit.width), height: Math.max(r.height, fit.height),
      scale: Math.max(scale, fit.scale) };
    var w = el.ownerDocument.defaultView;
    var drawing = LE.bus.drawnPicture(from, r.width, r.height, pageLeft(el, r), r.top + (w ? w.pageYOffset : 0));
    if (SCALED_DRAWING.test(drawing) && drawing !== shown) {
      el.__lsDrawingOf = from;
      el.setAttribute('src', drawing);
    }
  }

  // The pictures that loaded meanwhile, fitted together: one layout for
  // all of them.
  function fitLoaded() {
    drawingTurn = 0;
    var loaded = toFit;
    toFit = [];
    loaded.forEach(function (el) {
      if (el.ownerDocument === cdoc()) {
        fitDrawing(el);
      }
    });
  }

  // A drawing that could not be made: the picture as the gate drew it,
  // from now on.
  function showOwnDrawing(el) {
    var from = el.__lsDrawingOf;
    el.__lsDrawingOf = null;
    el.__lsFit = { width: Infinity, height: Infinity, scale: Infinity };
    el.setAttribute('src', from);
  }

  // copyAttributes' "aside": a picture's address waits on its copy until
  // the picture comes near the window (showNear), once; then the copy gets
  // the address it is shown from.
  function holdPicture(node, el, name, value) {
    if ((name !== 'src' && name !== 'srcset') || String(el.localName).toLowerCase() !== 'img') {
      var gated = gatedValue(name, value);
      if (gated === value) {
        return false;
      }
      var colon = name.indexOf(':');
      if (colon > 0 && name.slice(0, colon).toLowerCase() === 'xlink') {
        el.setAttributeNS('http://www.w3.org/1999/xlink', name, gated);
      } else {
        el.setAttribute(name, gated);
      }
      return true;
    }
    if (fetched.has(node)) {
      var shown = name === 'src' ? shownAddress(value, el.__lsWidth, el.__lsLeft, el.__lsHeight, el.__lsTop) :
        gatedSrcset(value);
      if (shown === value) {
        return false;
      }
      if (name === 'src' && PROJECT_PICTURE.test(value)) {
        el.__lsOriginal = value;
      }
      el.setAttribute(name, shown);
      return true;
    }
    el.__lsHeld = el.__lsHeld || {};
    el.__lsHeld[name] = value;
    return true;
  }

  function markHeld(el) {
    if (el.__lsHeld) {
      el.classList.add('ls-held');
      // Its style's height only: one held with its height attribute alone
      // got no box near the window without the room, and was never shown.
      var high = (el.style && el.style.height) || '';
      if (/^\s*(\d+\.?\d*|\.\d+)px\s*$/.test(high) && parseFloat(high) > 0) {
        el.classList.add('ls-sized');
      }
    }
  }

  // The tree element's attributes onto an existing copy.
  function copyAttributes(node, el) {
    el.__lsHeld = null;
    el.__lsToldAt = 0;
    el.__lsOriginal = null;
    el.__lsDrawingOf = null;
    el.__lsFit = null;
    LE.html.copyAttributes(node, el, holdPicture);
    markHeld(el);
    markMissing(node, el);
  }

  // A picture whose file failed to load (its own file, not a copy) carries
  // the mark, and so does every later copy of it with that address, until
  // an address of it loads.
  function markMissing(node, el) {
    if (node && failed.get(node) === el.getAttribute('src')) {
      el.classList.add('ls-missing');
    }
  }

  function pictureEnded(el, loaded) {
    var node = el.__lsNode;
    if (loaded) {
      el.classList.remove('ls-missing');
      if (node) {
        failed.delete(node);
      }
      return;
    }
    if (node) {
      failed.set(node, el.getAttribute('src'));
    }
    el.classList.add('ls-missing');
  }

  // How far from the window, in window heights, a picture counts as near.
  var NEAR = 1;
  // How many pictures load at once, and how long one may load before it no
  // longer counts among them (it goes on loading): a picture whose server
  // never answers holds no other back.
  var AT_ONCE = 3;
  var SLOW_MS = 2000;

  // How far a picture's box lies from the window, in pixels; 0 when the
  // window shows some of it.
  function distance(r, h) {
    if (r.bottom <= 0) {
      return -r.bottom;
    }
    return r.top >= h ? r.top - h : 0;
  }

  // The held pictures near the window, nearest first: the window's own,
  // from its top down and from the left, then those further away. A
  // picture without a box (not laid out, hidden) is near nothing yet. The
  // program is asked for the copies of all those near at once, so that it
  // makes them side by side while they wait their turn, in that same
  // order: it makes them in the order asked.
  function nearest(d, h) {
    var held = d.body.getElementsByClassName('ls-held');
    var near = [];
    for (var k = 0; k < held.length; k++) {
      var el = held[k];
      var r = el.__lsHeld && el.__lsNode ? el.getBoundingClientRect() : null;
      if (r && r.height && r.bottom >= -NEAR * h && r.top <= (1 + NEAR) * h) {
        near.push({ el: el, r: r, key: [distance(r, h), r.top, r.left] });
      }
    }
    near.sort(function (a, b) {
      return a.key[0] - b.key[0] || a.key[1] - b.key[1] || a.key[2] - b.key[2];
    });
    near.forEach(function (n) {
      if (typeof n.el.__lsHeld.src === 'string') {
        n.el.__lsWidth = drawnWidth(n.el, n.r);
        n.el.__lsLeft = pageLeft(n.el, n.r);
        // A box whose page sets its height and width is asked for by its
        // size at once: no copy of the photo's shape comes first.
        var sized = n.el.classList.contains('ls-sized') && widthIsSet(n.el);
        n.el.__lsHeight = sized ? boxHeight(n.el, n.r) : 0;
        n.el.__lsTop = sized ? pageTop(n.el, n.r) : 0;
        shownAddress(n.el.__lsHeld.src, n.el.__lsWidth, n.el.__lsLeft, n.el.__lsHeight, n.el.__lsTop);
        tellDrawn(n.el, n.el.__lsHeld.src, n.el.__lsWidth, n.el.__lsLeft);
      }
      if (typeof n.el.__lsHeld.srcset === 'string') {
        tellCandidates(n.el, n.el.__lsHeld.srcset, drawnWidth(n.el, n.r), pageLeft(n.el, n.r));
      }
      tellSources(n.el, drawnWidth(n.el, n.r), pageLeft(n.el, n.r));
    });
    return near.map(function (n) { return n.el; });
  }

  // Whether a style sheet of the framework is still on its way (for at
  // most SLOW_MS from when the canvas first saw it): until it comes in, the
  // engine lays the page out without the grid (columns one under the
  // other), and a picture measured then would get a copy several times too
  // wide. The page's own sheets are not waited for (one may never answer).
  function sheetsPending(d, now) {
    var pending = false;
    sheetsOnTheirWay(d).forEach(function (l) {
      l.__lsSeen = l.__lsSeen || now;
      if (now - l.__lsSeen < SLOW_MS) {
        pending = true;
      }
    });
    return pending;
  }

  // The framework's style sheets neither loaded nor failed yet (onLoaded
  // marks those that failed).
  function sheetsOnTheirWay(d) {
    return Array.prototype.filter.call(d.querySelectorAll('link[data-ls-fw]'), function (l) {
      return !l.sheet && !l.__lsEnded;
    });
  }

  // Runs done once no framework style sheet of the canvas is on its way,
  // or after boundMs at most: until they come in the engine draws nothing
  // of the canvas and a click in it reaches only its root.
  function whenStyled(done, boundMs) {
    var d = cdoc();
    if (!d || !sheetsOnTheirWay(d).length) {
      done();
      return;
    }
    var timer = null;
    function finish() {
      clearTimeout(timer);
      timer = null;
      d.removeEventListener('load', onSheet, true);
      d.removeEventListener('error', onSheet, true);
      done();
    }
    // After onLoaded, which was listening first, has marked a failed one.
    function onSheet(e) {
      var el = e && e.target;
      if (timer !== null && el && String(el.localName).toLowerCase() === 'link' && !sheetsOnTheirWay(d).length) {
        finish();
      }
    }
    d.addEventListener('load', onSheet, true);
    d.addEventListener('error', onSheet, true);
    timer = setTimeout(finish, boundMs);
  }

  // Gives the held pictures near the window their addresses, the nearest
  // first, as many a turn as there are places free: each turn measures the
  // page once, and between two the engine draws what came in and a click
  // waiting is answered. A hidden canvas is near nothing.
  function showNear() {
    var d = cdoc();
    if (!d || !d.body) {
      return;
    }
    // Nothing to ask for once every picture has its address: every scroll
    // step and scroll event comes here (the list is the engine's own, kept
    // up to date as classes change).
    if (!loading.length && !d.body.getElementsByClassName('ls-held').length) {
      return;
    }
    var now = Date.now();
    if (sheetsPending(d, now)) {
      // Each sheet's load or error calls again; this is the bound.
      if (!sheetWait) {
        sheetWait = setTimeout(function () {
          sheetWait = 0;
          showNear();
        }, SLOW_MS);
      }
      return;
    }
    loading = loading.filter(function (el) {
      return el.ownerDocument === d && !el.complete && now - el.__lsSince < SLOW_MS && d.body.contains(el);
    });
    var h = d.defaultView.innerHeight;
    if (turn || loading.length >= AT_ONCE || !h) {
      return;
    }
    var near = nearest(d, h);
    if (!near.length) {
      return;
    }
    // As many as there are free places, while each goes on loading: one
    // that came at once (the engine had it) or shows no address of its own
    // may have moved the rest, which are measured again next turn.
    for (var k = 0; k < near.length && loading.length < AT_ONCE; k++) {
      var next = near[k];
      fetched.add(next.__lsNode);
      copyAttributes(next.__lsNode, next);
      if (!next.hasAttribute('src') || next.complete) {
        break;
      }
      next.__lsSince = now;
      loading.push(next);
      // Its place is free after the bound, loaded or not.
      setTimeout(showNear, SLOW_MS);
    }
    turn = setTimeout(function () {
      turn = 0;
      showNear();
    }, 0);
  }

  // A picture that loaded or failed has taken its room and freed its place;
  // a style sheet that came in may have moved the page.
  function onLoaded(e) {
    var el = e && e.target;
    if (el && String(el.localName).toLowerCase() === 'link') {
      el.__lsEnded = true;
      fitFill();
      LE.guides.fit(el.ownerDocument);
      tellSoon();
    }
    if (el && String(el.localName).toLowerCase() === 'img') {
      if (e.type === 'error' && el.__lsOriginal) {
        showOwnFile(el);
      } else if (e.type === 'error' && el.__lsDrawingOf) {
        showOwnDrawing(el);
      } else {
        pictureEnded(el, e.type === 'load');
        if (e.type === 'load' && el.__lsOriginal) {
          fitCopy(el);
        } else if (e.type === 'load') {
          toFit.push(el);
          drawingTurn = drawingTurn || setTimeout(fitLoaded, 0);
        }
      }
    }
    showNear();
  }

  function link(canvasEl, node) {
    gateStyle(canvasEl);
    markHeld(canvasEl);
    markMissing(node, canvasEl);
    canvasEl.__lsNode = node;
    map.set(node, canvasEl);
    if (isEmptyHolder(node)) {
      canvasEl.classList.add('ls-empty');
    }
  }

  function overlayOf(d) {
    return d.getElementById('ls-overlay');
  }

  // Moves the shown page's copy out of the canvas, to be put back when that
  // page is shown again with the same tree.
  function keepShown(d) {
    if (!shown || !shown.rec.doc || shown.rec.doc !== shown.doc) {
      return;
    }
    var overlay = overlayOf(d);
    var nodes = [];
    Array.prototype.slice.call(d.body.childNodes).forEach(function (n) {
      if (n !== overlay) {
        d.body.removeChild(n);
        nodes.push(n);
      }
    });
    var styles = pageStyleNodes.filter(function (n) {
      if (n.parentNode) {
        n.parentNode.removeChild(n);
        return true;
      }
      return false;
    });
    pageStyleNodes = [];
    kept.delete(shown.rec);
    kept.set(shown.rec, {
      doc: shown.doc, nodes: nodes, styles: styles, map: map,
      attrs: Array.prototype.map.call(d.body.attributes, function (a) { return [a.name, a.value]; })
    });
    while (kept.size > KEPT_PAGES) {
      kept.delete(kept.keys().next().value);
    }
  }

  function copyPage(rec, d, body) {
    var tree = rec.tree();
    var gridStyle = styleEl('ls-grid-style');
    if (tree.head) {
      Array.prototype.forEach.call(tree.head.childNodes, function (n) {
        var tag = n.nodeType === 1 ? n.tagName.toUpperCase() : '';
        if (tag === 'STYLE' || tag === 'LINK') {
          var c = LE.html.inertCopy(n, d, gateStyle, holdPicture);
          if (c) {
            c.setAttribute('data-ls-page', '');
            d.head.insertBefore(c, gridStyle);
            pageStyleNodes.push(c);
          }
        }
      });
    }
    Array.prototype.forEach.call(tree.body.attributes, function (a) {
      if (LE.html.safeAttr(tree.body, a.name, a.value)) {
        body.setAttribute(a.name, gatedValue(a.name, a.value));
      }
    });
    Array.prototype.forEach.call(tree.body.childNodes, function (n) {
      var c = LE.html.inertCopy(n, d, link, holdPicture);
      if (c) {
        body.appendChild(c);
      }
    });
  }

  function restorePage(saved, d, body) {
    var gridStyle = styleEl('ls-grid-style');
    saved.styles.forEach(function (n) {
      d.head.insertBefore(n, gridStyle);
    });
    pageStyleNodes = saved.styles;
    saved.attrs.forEach(function (a) {
      body.setAttribute(a[0], a[1]);
    });
    saved.nodes.forEach(function (n) {
      body.appendChild(n);
    });
    map = saved.map;
  }

  // Shows the current page. Without fresh, the page already shown stays as
  // it is, and a page shown before comes back from its kept copy.
  function render(fresh) {
    if (!frame) {
      return;
    }
    var d = cdoc();
    if (!d || !d.body || !d.getElementById('ls-canvas-style')) {
      writeSkeleton();
      d = cdoc();
      frameworkLinks();
      shown = null;
      kept = new Map();
    }
    var rec = S.currentPage();
    var scroller = d.scrollingElement || d.documentElement;
    if (!fresh && rec && shown && shown.rec === rec && shown.doc === rec.doc && overlayOf(d)) {
      LE.overlay.update();
      LE.canvasScroll.sync();
      return;
    }
    var base = d.querySelector('base');
    if (base) {
      base.setAttribute('href', layoutBase(rec));
    }
    var scrollTop = scroller ? scroller.scrollTop : 0;
    if (!fresh) {
      keepShown(d);
    }
    map = new Map();
    pageStyleNodes.forEach(function (n) {
      if (n.parentNode) {
        n.parentNode.removeChild(n);
      }
    });
    pageStyleNodes = [];
    var body = d.body;
    LE.dom.clear(body);
    Array.prototype.slice.call(body.attributes).forEach(function (a) { body.removeAttribute(a.name); });
    shown = null;
    if (rec) {
      var saved = kept.get(rec);
      kept.delete(rec);
      if (!fresh && saved && saved.doc === rec.tree()) {
        restorePage(saved, d, body);
      } else {
        copyPage(rec, d, body);
      }
      shown = { rec: rec, doc: rec.doc };
    }
    applyStyles();
    body.appendChild(LE.overlay.build(d));
    if (scroller) {
      scroller.scrollTop = scrollTop;
    }
    LE.overlay.update();
    LE.canvasScroll.sync();
    tellSoon();
  }

  function depth(node) {
    var n = 0;
    for (var p = node.parentNode; p; p = p.parentNode) {
      n += 1;
    }
    return n;
  }

  // The canvas children of a tree element in the tree's order: kept copies
  // where there are, new copies for the rest.
  function copyChildren(node, el, d) {
    var overlay = el === d.body ? overlayOf(d) : null;
    var want = [];
    Array.prototype.forEach.call(node.childNodes, function (n) {
      var c = n.nodeType === 1 ? map.get(n) : null;
      if (!c || c.__lsNode !== n) {
        c = LE.html.inertCopy(n, d, link, holdPicture);
      }
      if (c) {
        want.push(c);
      }
    });
    var keep = new Set(want);
    Array.prototype.slice.call(el.childNodes).forEach(function (c) {
      if (c !== overlay && !keep.has(c)) {
        el.removeChild(c);
      }
    });
    var cursor = el.firstChild;
    want.forEach(function (c) {
      if (c === cursor) {
        cursor = cursor.nextSibling;
      } else {
        el.insertBefore(c, cursor);
      }
    });
    if (overlay && overlay.nextSibling) {
      el.appendChild(overlay);
    }
    gateStyle(el);
  }

  // Copies again what the touches name: [{node, children}]. False when the
  // canvas cannot follow them (a node it does not show, the page's head);
  // the caller then copies the whole page.
  function redraw(rec, touches) {
    var d = cdoc();
    var tree = rec.doc;
    var byNode = new Map();
    touches.forEach(function (t) {
      if (t.node && t.node.ownerDocument === tree) {
        byNode.set(t.node, (byNode.get(t.node) || false) || t.children);
      }
    });
    var nodes = Array.from(byNode.keys()).sort(function (a, b) { return depth(a) - depth(b); });
    for (var i = 0; i < nodes.length; i++) {
      var node = nodes[i];
      if (node !== tree.body && !tree.body.contains(node)) {
        if (tree.documentElement.contains(node)) {
          return false;
        }
        continue;   // no longer in the page: its parent's redraw dropped it
      }
      var el = node === tree.body ? d.body : map.get(node);
      if (!el || (node !== tree.body && el.__lsNode !== node)) {
        return false;
      }
      if (node === tree.body) {
        Array.prototype.slice.call(el.attributes).forEach(function (a) { el.removeAttribute(a.name); });
        Array.prototype.forEach.call(node.attributes, function (a) {
          if (LE.html.safeAttr(node, a.name, a.value)) {
            el.setAttribute(a.name, gatedValue(a.name, a.value));
          }
        });
      } else if (LE.html.isPlaceholder(node)) {
        continue;
      } else {
        copyAttributes(node, el);
      }
      if (byNode.get(node)) {
        copyChildren(node, el, d);
      }
      if (node !== tree.body && isEmptyHolder(node)) {
        el.classList.add('ls-empty');
      }
    }
    return true;
  }

  // After a history entry (an edit, undo or redo): copies of other pages
  // are out of date; the shown page copies only what the entry touched.
  function update(entry) {
    var rec = S.currentPage();
    var touches = [];
    var known = !!(entry && entry.ops);
    if (known) {
      entry.pages.forEach(function (r) {
        kept.delete(r);
      });
      entry.ops.forEach(function (op) {
        if ((op.kind || 'tree') === 'tree') {
          if (op.shown) {
            touches = touches.concat(op.shown);
          } else {
            known = false;
          }
        }
      });
    }
    var d = cdoc();
    if (!known || !rec || !shown || shown.rec !== rec || shown.doc !== rec.doc || !d || !overlayOf(d) ||
        !redraw(rec, touches)) {
      render(true);
      return;
    }
    LE.overlay.update();
    LE.canvasScroll.sync();
    tellSoon();
  }

  // One element copied again from its tree (after an in-place edit or a
  // preview on the canvas copy).
  function refresh(node) {
    var rec = S.currentPage();
    var d = cdoc();
    if (!rec || !shown || shown.rec !== rec || shown.doc !== rec.doc || !d || !overlayOf(d) ||
        !redraw(rec, [{ node: node, children: true }])) {
      render(true);
      return;
    }
    LE.overlay.update();
    LE.canvasScroll.sync();
    tellSoon();
  }

  var Canvas = {
    create: function (parent) {
      frame = h('iframe', { id: 'ls-canvas', title: 'Page' });
      var box = h('div', { id: 'ls-canvas-box' }, [frame]);
      parent.appendChild(box);
      LE.canvasScroll.create(parent, box);
      writeSkeleton();
      return frame;
    },
    frame: function () {
      return frame;
    },
    document: cdoc,
    // render(true) copies the whole current page anew.
    render: render,
    update: update,
    refresh: refresh,
    refreshFramework: function () {
      if (cdoc()) {
        frameworkLinks();
        // The grid's rules depend on the components (Bootstrap 2's
        // responsive sheet).
        applyStyles();
      }
    },
    applyStyles: applyStyles,
    // A data: address as the canvas shows it (under the program's gate).
    gatedAddress: gatedAddress,
    showNear: showNear,
    whenStyled: whenStyled,
    fitFill: fitFill,
    canvasOf: function (node) {
      return map.get(node) || null;
    },
    nodeAt: function (target) {
      var el = target;
      while (el && !el.__lsNode) {
        el = el.parentNode;
      }
      return el ? el.__lsNode : null;
    },
    // The column rectangles shown, for tests and the grid overlay.
    rects: function (selector) {
      var d = cdoc();
      return Array.prototype.map.call(d.querySelectorAll(selector), function (el) {
        var r = el.getBoundingClientRect();
        return { left: r.left, top: r.top, width: r.width, height: r.height };
      });
    },
    setWidth: function (px) {
      if (!frame) {
        return;
      }
      frame.style.width = px > 0 ? px + 'px' : '100%';
      LE.overlay.update();
      LE.canvasScroll.sync();
    }
  };

  LE.canvas = Canvas;
})(window.LoomsteadEditor);
