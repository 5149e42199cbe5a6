/* The columns' guides drawn from strips of dots. The canvas outlines each
 * column with a dotted line one CSS pixel wide inside its edge (the canvas's
 * style sheet). Where the view's zoom makes that line two or more device
 * pixels wide, the engine draws it dash by dash at every paint: at 200 % a
 * frame of a scroll cost about twice a bare view's. There the canvas draws a
 * Quernstone column's guides as the four edges of a box laid over the column
 * (its ::after), each edge a strip of the same dots drawn once into an image
 * of the screen's pixels, long enough that one copy covers a side: the
 * engine copies it without scaling. The pixels are those of the outline;
 * only where the dots start on a side may differ. At zooms where the outline
 * is one device pixel thin (the engine's quick path) or at which a CSS pixel
 * is no whole number of device pixels, the outline stays.
 *
 * The box takes the column's ::after and lies over its padding box, which
 * is where the outline lies only while the column is positioned, has no
 * border and does not scroll. A column keeps its outline wherever the page
 * may have it otherwise: a rule of the page's style sheets that gives an
 * ::after a content (the page's own box), or sets a position that does not
 * position, a border or an overflow that scrolls; an inline style naming
 * any of these; a sheet the canvas cannot read. Rows and Bootstrap 2 spans
 * keep their outlines (a row's ::before and ::after are the page's
 * clearfix, and neither is positioned). */
(function (LE) {
  'use strict';

  var COLOUR = '#9ac3f1';
  var STRIP = 4096;          // CSS pixels of a strip: a side shorter than this is one copy
  var STYLE_ID = 'ls-guide-style';
  var OWN_STYLES = ['ls-canvas-style', STYLE_ID];
  // Elements that draw no ::after.
  var NO_AFTER = 'img, input, textarea, select, video, audio, canvas, iframe, object, embed, svg, hr, br, meter, progress';
  var POSITIONS = /^(relative|absolute|fixed|sticky|-webkit-sticky)$/i;
  var SIDES = ['top', 'right', 'bottom', 'left'];
  var INLINE = ['position', 'border', 'overflow'];
  var AFTER = /(^|[\s>+~(,])::?after\b|::?after\b/ig;

  var rulesOf = new WeakMap();   // style sheet -> its selectors that keep outlines
  var stripsAt = new Map();      // device scale -> the strips' CSS

  // Device pixels of one CSS pixel: the engine draws a border thinner than
  // a device pixel one device pixel wide, and gives its width in CSS pixels.
  function deviceScale() {
    var probe = document.createElement('div');
    probe.style.cssText = 'position: absolute; visibility: hidden; border-left: 0.01px solid;';
    document.body.appendChild(probe);
    var w = parseFloat(getComputedStyle(probe).borderLeftWidth);
    document.body.removeChild(probe);
    return w > 0 && w < 1 ? Math.round(100 / w) / 100 : 1;
  }

  // A strip of dots one CSS pixel thick and STRIP long, on and off CSS
  // pixels in turn, as an image of scale device pixels a CSS pixel.
  function strip(on, off, down, scale) {
    var cell = document.createElement('canvas');
    var period = (on + off) * scale;
    cell.width = down ? scale : period;
    cell.height = down ? period : scale;
    var g = cell.getContext('2d');
    g.fillStyle = COLOUR;
    g.fillRect(0, 0, down ? scale : on * scale, down ? on * scale : scale);
    var c = document.createElement('canvas');
    c.width = down ? scale : STRIP * scale;
    c.height = down ? STRIP * scale : scale;
    var s = c.getContext('2d');
    s.fillStyle = s.createPattern(cell, 'repeat');
    s.fillRect(0, 0, c.width, c.height);
    return 'url(' + c.toDataURL('image/png') + ')';
  }

  function stripsCss(scale) {
    if (!stripsAt.has(scale)) {
      var across = strip(1, 1, false, scale);
      var down = strip(1, 1, true, scale);
      stripsAt.set(scale, [
        across + ' left top / ' + STRIP + 'px 1px repeat-x',
        across + ' left bottom / ' + STRIP + 'px 1px repeat-x',
        down + ' left top / 1px ' + STRIP + 'px repeat-y',
        down + ' right top / 1px ' + STRIP + 'px repeat-y'
      ].join(', '));
    }
    return stripsAt.get(scale);
  }

  // The selectors of a selector list (commas inside brackets, parentheses
  // and strings do not part it).
  function splitSelectors(text) {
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
    return out.filter(Boolean);
  }

  // Whether a style declaration may set an element's box apart from where
  // its outline lies: out of position, inside a border, scrolling.
  function movesBox(st) {
    var position = st.getPropertyValue('position');
    if (position && !POSITIONS.test(position)) {
      return true;
    }
    return SIDES.some(function (side) {
      return !/^(|none|hidden)$/i.test(st.getPropertyValue('border-' + side + '-style'));
    }) || ['overflow-x', 'overflow-y'].some(function (p) {
      return !/^(|visible|hidden|clip)$/i.test(st.getPropertyValue(p));
    });
  }

  // What a style rule says of the elements whose outlines must stay: those
  // given an ::after of the page's own, those whose box it may move.
  function collect(rule, out) {
    if (rule.styleSheet) {
      return collectSheet(rule.styleSheet, out);
    }
    if (!rule.selectorText) {
      return !rule.cssRules || Array.prototype.every.call(rule.cssRules, function (r) {
        return collect(r, out);
      });
    }
    var st = rule.style;
    var content = st.getPropertyValue('content');
    var makesAfter = !!content && !/^(none|normal)$/i.test(content);
    var moves = movesBox(st);
    if (!makesAfter && !moves) {
      return true;
    }
    splitSelectors(rule.selectorText).forEach(function (sel) {
      var after = /::?after\b/i.test(sel);
      if (makesAfter && after) {
        // "x::after" stands for x, " ::after" for any element.
        out.push(sel.replace(AFTER, function (m, before) {
          return before === undefined ? '' : before + '*';
        }).trim());
      } else if (moves && !/::/.test(sel) && !/:(before|after|first-line|first-letter)\b/i.test(sel)) {
        out.push(sel);
      }
    });
    return true;
  }

  // False when the sheet cannot be read.
  function collectSheet(sheet, out) {
    if (!sheet) {
      return true;
    }
    if (!rulesOf.has(sheet)) {
      var own = [];
      var rules = null;
      try {
        rules = sheet.cssRules;
      } catch (e) {
        rules = null;
      }
      var ok = !!rules && Array.prototype.every.call(rules, function (r) {
        return collect(r, own);
      });
      rulesOf.set(sheet, ok ? own : null);
    }
    var found = rulesOf.get(sheet);
    if (!found) {
      return false;
    }
    Array.prototype.push.apply(out, found);
    return true;
  }

  // The selectors of the page's sheets whose columns keep their outlines;
  // null when one cannot be read or taken into a :not().
  function keptSelectors(d) {
    var out = [];
    var sheets = d.styleSheets;
    for (var i = 0; i < sheets.length; i++) {
      var node = sheets[i].ownerNode;
      if (node && OWN_STYLES.indexOf(node.id) >= 0) {
        continue;
      }
      if (!collectSheet(sheets[i], out)) {
        return null;
      }
    }
    var seen = new Set();
    out = out.filter(function (sel) {
      var fresh = !seen.has(sel);
      seen.add(sel);
      return fresh;
    });
    for (var k = 0; k < out.length; k++) {
      try {
        d.querySelector(':not(' + out[k] + ')');
      } catch (e) {
        return null;
      }
    }
    return out;
  }

  function rules(d, scale) {
    if (scale < 2 || scale !== Math.round(scale)) {
      return '';
    }
    var kept = keptSelectors(d);
    if (!kept) {
      return '';
    }
    var col = 'html.ls-show-grid:not(.ls-preview) .qs-col:not(' + NO_AFTER + '):not(.ls-empty):not(.ls-editing)' +
      INLINE.map(function (p) { return ':not([style*="' + p + '"])'; }).join('') + kept.map(function (sel) { return ':not(' + sel + ')'; }).join('');
    return col + ' { outline: none; }\n' +
      col + '::after { content: ""; position: absolute; left: 0; top: 0; right: 0; bottom: 0; margin: 0; padding: 0; border: 0; ' +
      'pointer-events: none; background: ' + stripsCss(scale) + '; }';
  }

  // Fits the guides of the canvas document d to the view's zoom and to the
  // sheets it has now: after its sheets or the zoom changed.
  function fit(d) {
    if (!d || !d.head || !document.body) {
      return;
    }
    var text = rules(d, deviceScale());
    var el = d.getElementById(STYLE_ID);
    if (!el) {
      if (!text) {
        return;
      }
      el = d.createElement('style');
      el.id = STYLE_ID;
      d.head.appendChild(el);
    }
    if (el.textContent !== text) {
      el.textContent = text;
    }
  }

  LE.guides = { fit: fit };
})(window.LoomsteadEditor);
