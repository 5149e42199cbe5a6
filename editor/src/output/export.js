/* The export answers (14225 pages, 14234 folders, 14236 framework style
 * sheets) and the clean form of a page.
 *
 * The editor's layout folder holds framework/<fw>/css/<component>.css,
 * framework/<fw>/js/, framework/<fw>/img/ (Bootstrap 2 only), styles/fonts/
 * and styles/wireframe-theme/. The program copies those folders and writes
 * our style sheets where the 14234 answer says; exported pages link:
 *   modular: styles/framework/<fw>.css, the wireframe's full style sheet under
 *            styles/wireframe-theme/, scripts under framework/<fw>/js/
 *   flat:    css/<fw>.css, css/wireframe-theme.css, css/main.css, js/...
 * A failure answers {"error": text} and never a partial page list. */
(function (LE) {
  'use strict';
  var U = LE.util;

  var SCRIPTS = {
    bootstrap2: {
      component: 'js-components',
      files: ['jquery.min.js', 'bootstrap-transition.js', 'bootstrap-alert.js', 'bootstrap-button.js',
        'bootstrap-carousel.js', 'bootstrap-collapse.js', 'bootstrap-dropdown.js', 'bootstrap-modal.js',
        'bootstrap-tooltip.js', 'bootstrap-popover.js', 'bootstrap-scrollspy.js', 'bootstrap-tab.js',
        'bootstrap-typeahead.js', 'bootstrap-affix.js']
    },
    quernstone: { component: 'modal', also: 'tooltips-popover', files: ['quernstone.js'] }
  };

  function scriptFiles(settings) {
    var d = SCRIPTS[settings.framework];
    var want = settings.components.indexOf(d.component) >= 0 || (d.also && settings.components.indexOf(d.also) >= 0);
    return want ? d.files.slice() : [];
  }

  function safeRelPath(p) {
    return typeof p === 'string' && /^[A-Za-z0-9._/ -]+$/.test(p) && p.split('/').indexOf('..') < 0 && p.charAt(0) !== '/';
  }

  // Elements whose class list holds a token starting with "ls-": at the
  // start of the attribute or after one of the five blanks a class list
  // splits on (tab, line feed, form feed and carriage return as CSS escapes).
  var EDITOR_CLASS = ['[class^="ls-"]', '[class*=" ls-"]', '[class*="\\9 ls-"]', '[class*="\\a ls-"]',
    '[class*="\\c ls-"]', '[class*="\\d ls-"]'].join(',');

  function stripAttributes(el) {
    Array.prototype.slice.call(el.attributes).forEach(function (a) {
      if (a.name.indexOf('data-ls-') === 0) {
        el.removeAttribute(a.name);
      }
    });
  }

  function stripClasses(el) {
    if (el.classList && el.classList.length) {
      Array.prototype.slice.call(el.classList).forEach(function (c) {
        if (c.indexOf('ls-') === 0) {
          el.classList.remove(c);
        }
      });
      if (!el.classList.length) {
        el.removeAttribute('class');
      }
    }
  }

  // Removes everything the editor adds to a page tree. Given the html text
  // the tree was parsed from, a text without "data-ls-" in any letter case
  // cannot hold an editor attribute (the parser only lowercases names and
  // never reads character references in them), so the visit of every
  // element and attribute, and the wrappers it leaves behind for the
  // collector, is skipped; editor classes are found by selector either way.
  function stripEditorParts(doc, sourceText) {
    if (typeof sourceText !== 'string' || /data-ls-/i.test(sourceText)) {
      Array.prototype.slice.call(doc.querySelectorAll('[data-ls-managed]')).forEach(function (el) {
        el.parentNode.removeChild(el);
      });
      Array.prototype.forEach.call(doc.querySelectorAll('*'), stripAttributes);
    }
    Array.prototype.slice.call(doc.querySelectorAll(EDITOR_CLASS)).forEach(stripClasses);
  }

  // Whether a page's head text (which the program puts into the exported
  // head after the page's own) holds a title of the user's.
  function hasTitle(headerContent) {
    if (typeof headerContent !== 'string' || !/<title/i.test(headerContent)) {
      return false;
    }
    return LE.html.parse('<!DOCTYPE html><html><head>' + headerContent + '</head><body></body></html>')
      .querySelector('title') !== null;
  }

  // The page's title is its current name: a page made from a layout, or a
  // copy of another page, still carries the title of the page it came from.
  // A title the user typed into the head text stays the only one, since a
  // browser shows the first title of a document.
  function setTitle(doc, head, name, userTitle) {
    var own = Array.prototype.slice.call(head.querySelectorAll('title'));
    if (userTitle) {
      own.forEach(function (t) { t.parentNode.removeChild(t); });
      return;
    }
    if (!name) {
      return;
    }
    var t = own[0];
    if (!t) {
      t = doc.createElement('title');
      head.appendChild(t);
    }
    t.textContent = name;
  }

  // opts: {flatLayout, settings, wireframeFull, title, userTitle}
  function cleanPage(html, opts) {
    var text = typeof html === 'string' ? html : '';
    var doc = LE.html.parse(text);
    stripEditorParts(doc, text);
    var s = opts.settings;
    var fw = s.framework;
    var head = doc.head || doc.documentElement.insertBefore(doc.createElement('head'), doc.body);
    var links = [];
    if (opts.flatLayout) {
      links.push('css/' + fw + '.css');
      if (opts.wireframeFull) {
        links.push('css/wireframe-theme.css');
      }
      links.push('css/main.css');
    } else {
      links.push('styles/framework/' + fw + '.css');
      if (opts.wireframeFull) {
        links.push(opts.wireframeFull);
      }
    }
    var anchor = head.querySelector('meta[charset]');
    var after = anchor ? anchor.nextSibling : head.firstChild;
    links.forEach(function (href) {
      var l = doc.createElement('link');
      l.setAttribute('rel', 'stylesheet');
      l.setAttribute('href', href);
      head.insertBefore(l, after);
    });
    if (!anchor) {
      var m = doc.createElement('meta');
      m.setAttribute('charset', 'utf-8');
      head.insertBefore(m, head.firstChild);
    }
    setTitle(doc, head, opts.title, !!opts.userTitle);
    scriptFiles(s).forEach(function (f) {
      var sc = doc.createElement('script');
      sc.setAttribute('src', (opts.flatLayout ? 'js/' : 'framework/' + fw + '/js/') + f);
      doc.body.appendChild(sc);
    });
    var out = LE.html.serialize(doc);
    // The page's nodes go now, not when the collector finds the document
    // (script objects hold the document, its head and body): the next
    // page's tree reuses their memory instead of the process taking more.
    doc.body.textContent = '';
    head.textContent = '';
    return out;
  }

  function isFlat(request) {
    return U.bool(request, 'flat_structure', false) === true;
  }

  // 14225. htmlOf(name, givenHtml) answers the page's current html.
  function pagesAnswer(request, htmlOf, settings, elementsCss) {
    var top = U.arr(request, 'pages');
    if (!top) {
      return { error: 'the export request has no "pages" array' };
    }
    var wf = U.str(request, 'wireframe_cssfullpath', '');
    if (wf && !safeRelPath(wf)) {
      LE.log.warn('wireframe path refused for the export: ' + wf);
      wf = '';
    }
    // A preview leaves the head texts out.
    var preview = U.bool(request, 'isPreview', false) === true;
    var flat = isFlat(request);
    function one(p) {
      var name = U.str(p, 'name', '');
      var header = U.str(p, 'headerContent', '');
      var opts = { flatLayout: flat, settings: settings, wireframeFull: wf, title: name,
        userTitle: !preview && hasTitle(header) };
      return {
        name: name,
        headerContent: header,
        html: cleanPage(htmlOf(name, U.str(p, 'html', '')), opts)
      };
    }
    var pages = top.filter(U.isObject).map(function (p) {
      var o = one(p);
      o.pages = (U.arr(p, 'pages') || []).filter(U.isObject).map(one);
      return o;
    });
    return { gridCss: LE.gridCss.generate(settings), elementsCss: elementsCss, pages: pages };
  }

  // 14234.
  function settingsAnswer(request, settings, hasImg) {
    var fw = settings.framework;
    if (!isFlat(request)) {
      return { path: 'styles/', css: { framework: { folder: 'framework/' }, wireframe: { folder: '', files: [], minfiles: [] } } };
    }
    var a = {
      path: '',
      css: { framework: { folder: 'framework/' }, wireframe: { folder: 'styles/wireframe-theme/', files: [], minfiles: [] } },
      js: { framework: { folder: 'framework/' + fw + '/js/' } }
    };
    if (hasImg) {
      a.img = { framework: { folder: 'framework/' + fw + '/img/' } };
    }
    return a;
  }

  // Minifies a style sheet: comments go except /*! licence banners, runs of
  // white space shrink, and blanks around punctuation disappear. Strings and
  // url() contents stay as written.
  function minify(css) {
    var out = '';
    var i = 0;
    var n = css.length;
    var pendingSpace = false;
    while (i < n) {
      var ch = css[i];
      if (ch === '/' && css[i + 1] === '*') {
        var end = css.indexOf('*/', i + 2);
        end = end < 0 ? n : end + 2;
        if (css[i + 2] === '!') {
          out += css.slice(i, end) + '\n';
        }
        i = end;
        continue;
      }
      if (ch === '"' || ch === "'") {
        var j = i + 1;
        while (j < n && css[j] !== ch) {
          j += css[j] === '\\' ? 2 : 1;
        }
        if (pendingSpace && '{};:,>(\n'.indexOf(out.charAt(out.length - 1)) < 0) {
          out += ' ';
        }
        pendingSpace = false;
        out += css.slice(i, j + 1);
        i = j + 1;
        continue;
      }
      if (/\s/.test(ch)) {
        pendingSpace = out.length > 0;
        i += 1;
        continue;
      }
      if ('{};:,>'.indexOf(ch) >= 0) {
        pendingSpace = false;
        out = out.replace(/ $/, '');
        if (ch === '}' && out.charAt(out.length - 1) === ';') {
          out = out.slice(0, -1);
        }
        out += ch;
        i += 1;
        continue;
      }
      if (pendingSpace && '{};:,>'.indexOf(out.charAt(out.length - 1)) < 0 && out.charAt(out.length - 1) !== '\n') {
        out += ' ';
      }
      pendingSpace = false;
      out += ch;
      i += 1;
    }
    return out;
  }

  // 14236 from the component texts in their fixed order. In the modular
  // layout the framework style sheet lands in styles/framework/, two levels
  // above the framework's own images.
  function stylesheetsAnswer(texts, settings, flat) {
    var css = texts.join('\n');
    if (!flat) {
      css = css.replace(/url\((["']?)\.\.\/img\//g, 'url($1../../framework/' + settings.framework + '/img/');
    }
    return { stylesheet: css, stylesheet_min: minify(css) };
  }

  LE.exporter = {
    cleanPage: cleanPage, stripEditorParts: stripEditorParts, pagesAnswer: pagesAnswer,
    settingsAnswer: settingsAnswer, stylesheetsAnswer: stylesheetsAnswer, minify: minify,
    scriptFiles: scriptFiles, safeRelPath: safeRelPath, isFlat: isFlat
  };
})(window.LoomsteadEditor);
