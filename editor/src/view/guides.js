/* The guides of Quernstone columns and rows drawn from strips of dots. The
 * canvas outlines each column with a dotted line and each row with a dashed
 * one, one CSS pixel wide inside its edge (the canvas's style sheet). Where
 * the view's zoom makes such a line two or more device pixels wide, the
 * engine draws it dash by dash at every paint: at 200 % a frame of a scroll
 * cost about twice a bare view's. There the canvas draws the guides from
 * strips of the same dots, drawn once into images of the screen's pixels
 * and long enough that one copy covers a side, which the engine copies
 * without scaling. The strips are the canvas document's own drawings
 * (-webkit-canvas backgrounds): no picture is loaded for them, so the
 * guides are there as soon as their rules are, whatever the program's
 * gate is busy with. The pixels are those of the outlines; only where the dots
 * start on a side may differ. At zooms where an outline is one device pixel
 * thin (the engine's quick path) or at which a CSS pixel is no whole number
 * of device pixels, the outlines stay.
 *
 * A column's strips are the edges of a box laid over it (its ::after), as
 * its outline is over its content. The box lies over the padding box, which
 * is where the outline lies only while the column is positioned, has no
 * border and does not scroll. A row's strips are background images at its
 * border edge: a row's outline lies under its columns (they are positioned)
 * and over its background colour, as the strips do; its ::before and ::after
 * are the page's clearfix. An element keeps its outline wherever the page may
 * have it otherwise: a rule of the page's style sheets that gives an ::after
 * a content (the page's own box), sets a position that does not position, a
 * border or an overflow that scrolls (columns), a border or a background
 * other than its colour (rows); an inline style naming any of these; a
 * sheet the canvas cannot read. Bootstrap 2 rows and spans keep their
 * outlines: the spans are not positioned, so the rows' outlines lie over
 * them and a row's background images would lie under them. */
(function (LE) {
  'use strict';

  var COLUMN_COLOUR = '#9ac3f1';
  var ROW_COLOUR = '#f4cdb1';
  var STRIP = 4096;          // CSS pixels of a strip: a side shorter than this is one copy
  var STYLE_ID = 'ls-guide-style';
  var OWN_STYLES = ['ls-canvas-style', STYLE_ID];
  // Elements that draw no ::after.
  var NO_AFTER = 'img, input, textarea, select, video, audio, canvas, iframe, object, embed, svg, hr, br, meter, progress';
  var POSITIONS = /^(relative|absolute|fixed|sticky|-webkit-sticky)$/i;
  var SIDES = ['top', 'right', 'bottom', 'left'];
  var COLUMN_INLINE = ['position', 'border', 'overflow'];
  var ROW_INLINE = ['background', 'border'];
  var BACKGROUND = ['image', 'position', 'size', 'repeat', 'origin', 'clip', 'attachment'];
  var AFTER = /(^|[\s>+~(,])::?after\b|::?after\b/ig;

  var rulesOf = new WeakMap();   // style sheet -> {columns, rows}: its selectors that keep outlines
  var stripsAt = new Map();      // device scale -> the strips' CSS
  var drawnIn = new WeakMap();   // canvas document -> the device scales its strips are drawn at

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

  // The name of the document's drawing of one strip.
  function stripName(kind, down, scale) {
    return 'ls-guide-' + kind + (down ? '-down-' : '-across-') + scale;
  }

  // Draws into the canvas document d, under its name, a strip of dots one
  // CSS pixel thick and STRIP long, on and off CSS pixels in turn, at scale
  // device pixels a CSS pixel.
  function drawStrip(d, kind, colour, on, off, down, scale) {
    var cell = document.createElement('canvas');
    var period = (on + off) * scale;
    cell.width = down ? scale : period;
    cell.height = down ? period : scale;
    var g = cell.getContext('2d');
    g.fillStyle = colour;
    g.fillRect(0, 0, down ? scale : on * scale, down ? on * scale : scale);
    var width = down ? scale : STRIP * scale;
    var height = down ? STRIP * scale : scale;
    var s = d.getCSSCanvasContext('2d', stripName(kind, down, scale), width, height);
    s.clearRect(0, 0, width, height);
    s.fillStyle = s.createPattern(cell, 'repeat');
    s.fillRect(0, 0, width, height);
  }

  // Whether the strips of scale are drawn in d, drawing them when not;
  // false where the engine draws no document's canvas as a background.
  function drawStrips(d, scale) {
    if (typeof d.getCSSCanvasContext !== 'function') {
      return false;
    }
    var scales = drawnIn.get(d);
    if (!scales) {
      scales = new Set();
      drawnIn.set(d, scales);
    }
    if (!scales.has(scale)) {
      [false, true].forEach(function (down) {
        drawStrip(d, 'dots', COLUMN_COLOUR, 1, 1, down, scale);
        drawStrip(d, 'dashes', ROW_COLOUR, 3, 3, down, scale);
      });
      scales.add(scale);
    }
    return true;
  }

  // The four sides' strips as background layers: image, position, size and
  // repeat of each.
  function sides(kind, scale) {
    var across = '-webkit-canvas(' + stripName(kind, false, scale) + ')';
    var down = '-webkit-canvas(' + stripName(kind, true, scale) + ')';
    return {
      image: [across, across, down, down].join(', '),
      position: 'left top, left bottom, left top, right top',
      size: [STRIP + 'px 1px', STRIP + 'px 1px', '1px ' + STRIP + 'px', '1px ' + STRIP + 'px'].join(', '),
      repeat: 'repeat-x, repeat-x, repeat-y, repeat-y'
    };
  }

  function stripsCss(scale) {
    if (!stripsAt.has(scale)) {
      var dots = sides('dots', scale);
      var dashes = sides('dashes', scale);
      var css = function (b) {
        return 'background-image: ' + b.image + '; background-position: ' + b.position + '; background-size: ' +
          b.size + '; background-repeat: ' + b.repeat + ';';
      };
      stripsAt.set(scale, { columns: css(dots), rows: css(dashes) });
    }
    return stripsAt.get(scale);
  }

  function hasBorder(st) {
    return SIDES.some(function (side) {
      return !/^(|none|hidden)$/i.test(st.getPropertyValue('border-' + side + '-style'));
    });
  }

  // Whether a style declaration may set a column's box apart from where its
  // outline lies: out of position, inside a border, scrolling.
  function movesBox(st) {
    var position = st.getPropertyValue('position');
    return (!!position && !POSITIONS.test(position)) || hasBorder(st) || ['overflow-x', 'overflow-y'].some(function (p) {
      return !/^(|visible|hidden|clip)$/i.test(st.getPropertyValue(p));
    });
  }

  // Whether a style declaration may set a row's background images, or a
  // border over them.
  function paintsRow(st) {
    return hasBorder(st) || BACKGROUND.some(function (p) {
      return !!st.getPropertyValue('background-' + p);
    });
  }

  // What a style rule says of the elements whose outlines must stay:
  // columns given an ::after of the page's own or whose box it may move,
  // rows it may paint.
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
    var paints = paintsRow(st);
    if (!makesAfter && !moves && !paints) {
      return true;
    }
    LE.util.splitList(rule.selectorText).filter(Boolean).forEach(function (sel) {
      if (/::?after\b/i.test(sel)) {
        if (makesAfter) {
          // "x::after" stands for x, " ::after" for any element.
          out.columns.push(sel.replace(AFTER, function (m, before) {
            return before === undefined ? '' : before + '*';
          }).trim());
        }
      } else if (!/::/.test(sel) && !/:(before|first-line|first-letter)\b/i.test(sel)) {
        if (moves) {
          out.columns.push(sel);
        }
        if (paints) {
          out.rows.push(sel);
        }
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
      var own = { columns: [], rows: [] };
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
    Array.prototype.push.apply(out.columns, found.columns);
    Array.prototype.push.apply(out.rows, found.rows);
    return true;
  }

  // Each selector once, as :not()s; null when the engine cannot take one
  // into a :not().
  function nots(d, selectors) {
    var seen = new Set();
    var out = '';
    for (var k = 0; k < selectors.length; k++) {
      var sel = selectors[k];
      if (!seen.has(sel)) {
        seen.add(sel);
        try {
          d.querySelector(':not(' + sel + ')');
        } catch (e) {
          return null;
        }
        out += ':not(' + sel + ')';
      }
    }
    return out;
  }

  // The selectors of the page's sheets whose columns and rows keep their
  // outlines, as :not()s; null when one cannot be read or taken.
  function kept(d) {
    var out = { columns: [], rows: [] };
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
    var columns = nots(d, out.columns);
    var rows = nots(d, out.rows);
    return columns === null || rows === null ? null : { columns: columns, rows: rows };
  }

  function inline(names) {
    return names.map(function (p) { return ':not([style*="' + p + '"])'; }).join('');
  }

  function rules(d, scale) {
    if (scale < 2 || scale !== Math.round(scale)) {
      return '';
    }
    var not = kept(d);
    if (!not || !drawStrips(d, scale)) {
      return '';
    }
    var strips = stripsCss(scale);
    var grid = 'html.ls-show-grid:not(.ls-preview) ';
    var col = grid + '.qs-col:not(' + NO_AFTER + '):not(.ls-empty):not(.ls-editing)' + inline(COLUMN_INLINE) +
      not.columns;
    var row = grid + '.qs-row:not(.ls-empty):not(.ls-editing)' + inline(ROW_INLINE) + not.rows;
    return col + ' { outline: none; }\n' +
      col + '::after { content: ""; position: absolute; left: 0; top: 0; right: 0; bottom: 0; margin: 0; padding: 0; ' +
      'border: 0; pointer-events: none; ' + strips.columns + ' }\n' +
      row + ' { outline: none; ' + strips.rows + ' background-origin: border-box; background-clip: border-box; }';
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

  LE.guides = { fit: fit, deviceScale: deviceScale };
})(window.LoomsteadEditor);
