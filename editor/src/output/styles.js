/* elementsCss, the project's element styles, is the source of truth: the
 * properties panel edits its rules through these functions. Only plain
 * top-level rules are edited; at-rules, comments and anything else stay as
 * written. The editor-data members are indexes over elementsCss and the
 * pages (class names for auto-completion, fonts in use). */
(function (LE) {
  'use strict';

  // Splits a style sheet into top-level blocks: {type: 'rule', selector,
  // body, text} or {type: 'raw', text}. Comments, strings and nested braces
  // are respected.
  function blocks(css) {
    var out = [];
    var i = 0;
    var n = css.length;
    var start = 0;
    var depth = 0;
    var bodyStart = -1;
    while (i < n) {
      var ch = css[i];
      if (ch === '/' && css[i + 1] === '*') {
        var end = css.indexOf('*/', i + 2);
        i = end < 0 ? n : end + 2;
        if (depth === 0 && bodyStart < 0 && css.slice(start, i).trim().indexOf('/*') === 0) {
          out.push({ type: 'raw', text: css.slice(start, i) });
          start = i;
        }
        continue;
      }
      if (ch === '"' || ch === "'") {
        var j = i + 1;
        while (j < n && css[j] !== ch) {
          j += css[j] === '\\' ? 2 : 1;
        }
        i = j + 1;
        continue;
      }
      if (ch === '{') {
        if (depth === 0) {
          bodyStart = i;
        }
        depth += 1;
      } else if (ch === '}') {
        depth -= 1;
        if (depth <= 0) {
          depth = 0;
          var text = css.slice(start, i + 1);
          var selector = css.slice(start, bodyStart).trim();
          if (selector.charAt(0) === '@' || /\{/.test(css.slice(bodyStart + 1, i))) {
            out.push({ type: 'raw', text: text });
          } else {
            out.push({ type: 'rule', selector: selector, body: css.slice(bodyStart + 1, i), text: text });
          }
          start = i + 1;
          bodyStart = -1;
        }
      } else if (ch === ';' && depth === 0) {
        out.push({ type: 'raw', text: css.slice(start, i + 1) }); // @import, @charset
        start = i + 1;
      }
      i += 1;
    }
    if (start < n) {
      out.push({ type: 'raw', text: css.slice(start) });
    }
    return out;
  }

  function declarations(body) {
    var out = [];
    body.split(';').forEach(function (part) {
      var k = part.indexOf(':');
      if (k > 0) {
        var prop = part.slice(0, k).trim().toLowerCase();
        var value = part.slice(k + 1).trim();
        if (prop && value) {
          out.push([prop, value]);
        }
      }
    });
    return out;
  }

  function ruleText(selector, decls) {
    return selector + ' {' + decls.map(function (d) { return ' ' + d[0] + ': ' + d[1] + ';'; }).join('') + ' }';
  }

  // The declarations of one selector (the last plain rule for it wins).
  function getRule(css, selector) {
    var decls = {};
    blocks(css || '').forEach(function (b) {
      if (b.type === 'rule' && b.selector === selector) {
        declarations(b.body).forEach(function (d) { decls[d[0]] = d[1]; });
      }
    });
    return decls;
  }

  // A value must not break out of its declaration or rule.
  function safeValue(v) {
    return typeof v === 'string' && !/[;{}<>]|\/\*|\*\//.test(v) && v.length < 500;
  }

  // Sets (or with an empty value removes) one declaration of a selector's
  // rule; the rest of the text stays as it was.
  function setDeclaration(css, selector, prop, value) {
    if (!safeValue(value) && value !== '') {
      return css;
    }
    var list = blocks(css || '');
    var idx = -1;
    list.forEach(function (b, i) {
      if (b.type === 'rule' && b.selector === selector) {
        idx = i;
      }
    });
    if (idx < 0) {
      if (value === '') {
        return css;
      }
      var base = (css || '').replace(/\s*$/, '');
      return (base ? base + '\n' : '') + ruleText(selector, [[prop, value]]) + '\n';
    }
    var b = list[idx];
    var decls = declarations(b.body).filter(function (d) { return d[0] !== prop; });
    if (value !== '') {
      decls.push([prop, value]);
    }
    var lead = b.text.match(/^\s*/)[0];
    list[idx] = { type: 'raw', text: decls.length ? lead + ruleText(selector, decls) : lead.replace(/[^\n]/g, '') };
    return list.map(function (x) { return x.text; }).join('');
  }

  function validSelector(sel) {
    return /^[#.]-?[A-Za-z_][A-Za-z0-9_-]*$/.test(sel);
  }

  // Fonts in use: family name -> selectors that use it.
  function usedFonts(css) {
    var out = {};
    blocks(css || '').forEach(function (b) {
      if (b.type !== 'rule') {
        return;
      }
      declarations(b.body).forEach(function (d) {
        if (d[0] === 'font-family' || d[0] === 'font') {
          var fam = d[0] === 'font' ? d[1].replace(/^.*?\d[^ ]*\s+/, '') : d[1];
          fam.split(',').forEach(function (f) {
            var name = f.trim().replace(/^["']|["']$/g, '');
            if (name) {
              out[name] = out[name] || [];
              if (out[name].indexOf(b.selector) < 0) {
                out[name].push(b.selector);
              }
            }
          });
        }
      });
    });
    return out;
  }

  // Class names for auto-completion: classes of elementsCss selectors and of
  // the given documents, without grid and editor classes.
  function classNames(css, docs) {
    var set = new Set();
    blocks(css || '').forEach(function (b) {
      if (b.type === 'rule') {
        (b.selector.match(/\.-?[A-Za-z_][A-Za-z0-9_-]*/g) || []).forEach(function (c) { set.add(c.slice(1)); });
      }
    });
    (docs || []).forEach(function (doc) {
      Array.prototype.forEach.call(doc.querySelectorAll('[class]'), function (el) {
        Array.prototype.forEach.call(el.classList, function (c) {
          if (!LE.grid.isStructureClass(c) && c.indexOf('ls-') !== 0) {
            set.add(c);
          }
        });
      });
    });
    return Array.from(set).sort();
  }

  LE.styles = {
    blocks: blocks, declarations: declarations, getRule: getRule, setDeclaration: setDeclaration,
    safeValue: safeValue, validSelector: validSelector, usedFonts: usedFonts, classNames: classNames
  };
})(window.LoomsteadEditor);
