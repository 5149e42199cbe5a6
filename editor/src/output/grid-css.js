/* gridCss: the grid style sheet, generated from the grid settings alone and
 * regenerated whenever they change (a stored gridCss is never read back).
 * Rules come base first, then one media block per breakpoint in the order
 * the blocks apply, so that a narrower (desktop-down) or wider (mobile-first)
 * breakpoint overrides the ones before it. */
(function (LE) {
  'use strict';
  var F = LE.util.fmt;

  function unit(px, s) {
    return s.useEM ? F(px / 16) + 'em' : F(px) + 'px';
  }

  function media(w, s) {
    return '@media (' + (s.mobileFirst ? 'min' : 'max') + '-width: ' + unit(w, s) + ')';
  }

  function pct(n) {
    return F(n) + '%';
  }

  function quernstone(s) {
    var C = s.maxColumns;
    var half = unit(s.gutter / 2, s);
    var out = [];
    out.push('.qs-container, .qs-container-fluid { box-sizing: border-box; width: 100%; margin-left: auto; margin-right: auto; padding-left: ' + half + '; padding-right: ' + half + '; }');
    out.push('.qs-row { margin-left: -' + half + '; margin-right: -' + half + '; }');
    out.push('.qs-row:before, .qs-row:after { content: ""; display: table; }');
    out.push('.qs-row:after { clear: both; }');
    out.push('.qs-col { position: relative; float: left; box-sizing: border-box; min-height: 1px; width: 100%; margin-left: 0; padding-left: ' + half + '; padding-right: ' + half + '; }');
    function block(prefix, indent) {
      var lines = [];
      var n;
      for (n = 1; n <= C; n++) {
        lines.push(indent + '.' + prefix + 'span-' + n + ' { width: ' + pct(n / C * 100) + '; }');
      }
      for (n = 0; n < C; n++) {
        lines.push(indent + '.' + prefix + 'offset-' + n + ' { margin-left: ' + pct(n / C * 100) + '; }');
      }
      for (n = 0; n < C; n++) {
        lines.push(indent + '.' + prefix + 'push-' + n + ' { left: ' + (n ? pct(n / C * 100) : 'auto') + '; }');
      }
      for (n = 0; n < C; n++) {
        lines.push(indent + '.' + prefix + 'pull-' + n + ' { right: ' + (n ? pct(n / C * 100) : 'auto') + '; }');
      }
      return lines;
    }
    out = out.concat(block('qs-', ''));
    out.push('.qs-hide { display: none; }');
    LE.grid.bpOrder(s).forEach(function (w) {
      out.push(media(w, s) + ' {');
      out = out.concat(block('qs-' + w + '-', '  '));
      out.push('  .qs-' + w + '-hide { display: none; }');
      out.push('  .qs-' + w + '-show { display: block; }');
      out.push('}');
    });
    return out;
  }

  // Bootstrap 2: its own style sheet sizes spanN and offsetN; gridCss sizes
  // fluid rows for the project's columns and gutter and adds the push, pull,
  // hide and per-breakpoint classes. Per-breakpoint values apply to fluid rows.
  function bootstrap2(s) {
    var C = s.maxColumns;
    var gut = s.gutter / 940 * 100;
    var col = (100 - (C - 1) * gut) / C;
    var out = [];
    var n;
    function span(k) {
      return k * col + (k - 1) * gut;
    }
    out.push('.row-fluid > [class*="span"] { margin-left: ' + pct(gut) + '; }');
    out.push('.row-fluid > [class*="span"]:first-child { margin-left: 0; }');
    for (n = 1; n <= C; n++) {
      out.push('.row-fluid > .span' + n + ' { width: ' + pct(span(n)) + '; }');
    }
    for (n = 1; n < C; n++) {
      out.push('.row-fluid > .offset' + n + ' { margin-left: ' + pct(n * (col + gut) + gut) + '; }');
      out.push('.row-fluid > .offset' + n + ':first-child { margin-left: ' + pct(n * (col + gut)) + '; }');
    }
    for (n = 1; n < C; n++) {
      out.push('.qs-push-' + n + ' { position: relative; left: ' + pct(n * (col + gut)) + '; }');
      out.push('.qs-pull-' + n + ' { position: relative; right: ' + pct(n * (col + gut)) + '; }');
    }
    out.push('.qs-hide { display: none; }');
    // Below 768 pixels Bootstrap 2's responsive sheet stacks the columns at
    // full width without a gutter; the fluid rules above would win over it,
    // so they are undone there. The per-breakpoint blocks come after this
    // one: a value the user set for such a width still wins.
    if (s.components.indexOf('responsive') >= 0) {
      out.push('@media (max-width: 767px) {');
      out.push('  .row-fluid > [class*="span"] { float: none; width: 100%; margin-left: 0; left: auto; right: auto; box-sizing: border-box; }');
      out.push('  .row-fluid > [class*="span"]:first-child { margin-left: 0; }');
      out.push('}');
    }
    LE.grid.bpOrder(s).forEach(function (w) {
      var p = '.row-fluid > .qs-' + w + '-';
      out.push(media(w, s) + ' {');
      for (n = 1; n <= C; n++) {
        out.push('  ' + p + 'span-' + n + ' { float: left; display: block; width: ' + pct(span(n)) + '; margin-left: ' + pct(gut) + '; }');
        out.push('  ' + p + 'span-' + n + ':first-child { margin-left: 0; }');
      }
      for (n = 0; n < C; n++) {
        out.push('  ' + p + 'offset-' + n + ' { margin-left: ' + pct(n * (col + gut) + gut) + '; }');
        out.push('  ' + p + 'offset-' + n + ':first-child { margin-left: ' + pct(n * (col + gut)) + '; }');
        out.push('  ' + p + 'push-' + n + ' { position: relative; left: ' + (n ? pct(n * (col + gut)) : 'auto') + '; }');
        out.push('  ' + p + 'pull-' + n + ' { position: relative; right: ' + (n ? pct(n * (col + gut)) : 'auto') + '; }');
      }
      out.push('  .qs-' + w + '-hide { display: none; }');
      out.push('  .qs-' + w + '-show { display: block; }');
      out.push('}');
    });
    return out;
  }

  function generate(s) {
    var head = '/* grid: ' + s.framework + ', ' + s.maxColumns + ' columns, gutter ' + unit(s.gutter, s) + ', ' +
      (s.mobileFirst ? 'mobile first' : 'desktop down') + ' */';
    // Bootstrap 2 projects may hold Quernstone rows too (the starter page).
    var lines = s.framework === 'bootstrap2' ? bootstrap2(s).concat(quernstone(s)) : quernstone(s);
    return head + '\n' + lines.join('\n') + '\n';
  }

  LE.gridCss = { generate: generate, media: media, unit: unit };
})(window.LoomsteadEditor);
