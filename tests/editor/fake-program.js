/* A fake program for the editor page's tests. It speaks the exact envelope
 * forms of the real one: messages to the page are compact JSON with sorted
 * keys and a final line feed, with "params" double-encoded; the page's
 * messages are answered by small in-memory receivers, and page calls nest
 * the way the real dispatcher nests them. Every message is recorded.
 * In QtWebKit a C++ host publishes nativeApp and nativeAppTest and forwards
 * to this script; in Chromium this script is nativeApp itself. */
(function () {
  'use strict';
  if (window.top !== window) {
    return;
  }

  function sortedJson(v) {
    if (Array.isArray(v)) {
      return '[' + v.map(sortedJson).join(',') + ']';
    }
    if (v !== null && typeof v === 'object') {
      return '{' + Object.keys(v).sort().map(function (k) {
        return JSON.stringify(k) + ':' + sortedJson(v[k]);
      }).join(',') + '}';
    }
    return JSON.stringify(v === undefined ? null : v);
  }
  function writeJson(v) {
    return sortedJson(v) + '\n';
  }
  function clone(v) {
    return JSON.parse(JSON.stringify(v));
  }
  // The members the editor keeps with the project for itself.
  var EDITOR_DATA = ['classAutoCompletes', 'usedFonts', 'inheritanceMap', 'baseSelectors', 'reverseBaseSelectors'];
  // A shallow copy of object without its member key.
  function without(object, key) {
    var copy = {};
    Object.keys(object).forEach(function (k) {
      if (k !== key) {
        copy[k] = object[k];
      }
    });
    return copy;
  }
  function withoutHtml(pages) {
    return (pages || []).map(function (page) {
      var copy = without(page, 'html');
      if (page.pages) {
        copy.pages = withoutHtml(page.pages);
      }
      return copy;
    });
  }
  function pagePath(name) {
    return 'layout/' + name.replace(/[A-Z]/g, function (c) { return c.toLowerCase(); }) + '.html';
  }

  var F = {
    calls: [],
    sent: [],
    model: null,
    files: {},
    snippets: [],
    working: '/fake/LoomsteadPro',
    alerts: [],
    logs: [],
    stopped: 0,
    updates: 0,
    pagesSent: 0,
    failNext: {},
    images: {},
    imageErrors: {},
    writeJson: writeJson,
    sortedJson: sortedJson
  };

  F.configure = function (o) {
    if (o.model) {
      F.model = clone(o.model);
    }
    if (o.snippets) {
      F.snippets = o.snippets.slice();
    }
    if (o.files) {
      Object.keys(o.files).forEach(function (k) { F.files[k] = o.files[k]; });
    }
  };

  function pagesInOrder() {
    var out = [];
    (F.model.pages || []).forEach(function (p, i) {
      out.push({ page: p, position: [i] });
      (p.pages || []).forEach(function (c, j) {
        out.push({ page: c, position: [i, j] });
      });
    });
    return out;
  }
  function pageAt(pos) {
    var p = F.model.pages[pos[0]];
    return pos.length > 1 ? p.pages[pos[1]] : p;
  }
  function current() {
    var pos = F.model.position && F.model.position.length ? F.model.position : [0];
    return pageAt(pos);
  }
  F.pageAt = pageAt;

  // 10101 as the project receiver merges it.
  function setProjectData(p) {
    if (p === null || typeof p !== 'object' || Array.isArray(p)) {
      return;
    }
    ['layout_name', 'gridCss', 'elementsCss', 'framework', 'user_email', 'slug_id', 'wireframe_file',
      'wireframe_csspath', 'wireframe_cssfullpath', 'useEM', 'mobileFirst', 'useFlatModel', 'position',
      'breakpoints', 'frameworkComponents', 'max_columns', 'gutter', 'classAutoCompletes', 'usedFonts',
      'inheritanceMap', 'baseSelectors', 'reverseBaseSelectors'].forEach(function (k) {
      if (k in p) {
        F.model[k] = clone(p[k]);
      }
    });
    if (Array.isArray(p.pages)) {
      F.model.pages = p.pages.map(function (pg) {
        return {
          html: typeof pg.html === 'string' ? pg.html : '', name: typeof pg.name === 'string' ? pg.name : '',
          headerContent: typeof pg.headerContent === 'string' ? pg.headerContent : '',
          pages: (pg.pages || []).map(function (c) {
            return { html: c.html || '', name: c.name || '', headerContent: c.headerContent || '' };
          })
        };
      });
    }
  }

  // The program names a picture by its content; here a short digest of the
  // text stands in, so the same picture gets the same address. The bytes
  // stay in F.images.
  function addImage(p) {
    if (typeof p.data !== 'string' || !p.data) {
      return { error: 'The image could not be read.' };
    }
    if (F.imageErrors[p.data]) {
      return { error: F.imageErrors[p.data] };
    }
    var h = 0;
    for (var i = 0; i < p.data.length; i++) {
      h = (h * 31 + p.data.charCodeAt(i)) >>> 0;
    }
    var name = (new Array(9).join(('00000000' + h.toString(16)).slice(-8))) + '.png';
    F.images[name] = p.data;
    return { src: 'images/' + name };
  }

  function sendPageName(pos) {
    F.model.position = pos;
    F.send(14231, { pageName: pageAt(pos).name });
  }

  var receivers = {
    10000: function (m, p) {
      if (m === 10100) {
        // As the program answers: {"pages": false} leaves the pages out,
        // {"html": false} their html, {"editorData": false} the editor's
        // data. The copy leaves out what was not asked for without copying
        // the rest: at hundreds of pages the html is nearly all of the model.
        var model = F.model;
        if (p && (p.pages === false || p.html === false || p.editorData === false)) {
          model = without(F.model, p.pages === false ? 'pages' : null);
          if (p.pages !== false && p.html === false && F.model.pages) {
            model.pages = withoutHtml(F.model.pages);
          }
          if (p.editorData === false) {
            EDITOR_DATA.forEach(function (k) { delete model[k]; });
          }
        }
        return writeJson(model);
      }
      if (m === 10101) {
        setProjectData(p);
        return writeJson(F.model);
      }
      if (m === 10113) {
        return writeJson(addImage(p));
      }
      return null;
    },
    13000: function (m, p) {
      if (m === 13102) {
        return writeJson({ path: p.path_id === 13201 ? F.working : (p.path_id === 13200 ? '/fake/library' : '') });
      }
      if (m === 13103) {
        return writeJson({ exists: Object.prototype.hasOwnProperty.call(F.files, p.path) });
      }
      if (m === 13110) {
        var has = Object.prototype.hasOwnProperty.call(F.files, p.path);
        return writeJson({ content: has ? F.files[p.path] : '', sucess: has });
      }
      return null;
    },
    14000: function (m) {
      if (m === 14101) {
        F.snippets.forEach(function (s) { F.send(14202, s, true); });
        return '';
      }
      if (m === 14103) {
        F.send(14203, { elementsCss: F.model.elementsCss || '' });
        return '';
      }
      if (m === 14104) {
        F.updates += 1;
        return '';
      }
      if (m === 14105) {
        F.stopped += 1;
        return '';
      }
      if (m === 14106) {
        return F.dispatch(JSON.stringify({ controller: 32000, method: 32100 }));
      }
      return null;
    },
    17000: function (m, p) {
      if (m === 17100) {
        F.alerts.push(p);
        return '{}';
      }
      return null;
    },
    19000: function (m, p, text) {
      F.logs.push({ level: m, message: p && p.message });
      return text;
    },
    32000: function (m, p) {
      var list;
      var i;
      if (m === 32100) {
        var c = current();
        F.send(14229, { pageName: c.name, pagePath: pagePath(c.name) });
        return '';
      }
      if (m === 32101) {
        var cur = JSON.stringify(F.model.position || [0]);
        (F.model.pages || []).forEach(function (pg, k) {
          (pg.pages || []).forEach(function (ch, j) {
            if (JSON.stringify([k, j]) !== cur) {
              F.send(14229, { pageName: ch.name, pagePath: pagePath(ch.name) });
            }
          });
          if (JSON.stringify([k]) !== cur) {
            F.send(14229, { pageName: pg.name, pagePath: pagePath(pg.name) });
          }
        });
        F.send(14239, '{}', true);
        F.pagesSent += 1;
        return '';
      }
      if (m === 32106) {
        sendPageName(p.position.slice());
        return '';
      }
      if (m === 32107 || m === 32108) {
        list = pagesInOrder();
        var now = JSON.stringify(F.model.position || [0]);
        for (i = 0; i < list.length; i++) {
          if (JSON.stringify(list[i].position) === now) {
            break;
          }
        }
        i = (i + (m === 32107 ? 1 : list.length - 1)) % list.length;
        sendPageName(list[i].position);
        return '';
      }
      return null;
    }
  };

  // This stand-in's own reading of an envelope: its parse, and "params"
  // written back as the program's bridge writes them. A program's bridge
  // does neither in script; a bench times it apart (F.calls and
  // F.envelopeTexts tell which envelopes came).
  F.readEnvelope = function (text) {
    var env = null;
    try {
      env = JSON.parse(text);
    } catch (e) {
      env = null;
    }
    var params = env && typeof env === 'object' && 'params' in env ? env.params : null;
    return { env: env, params: params, paramsText: writeJson(params) };
  };
  // The envelopes' texts, kept when set to an array.
  F.envelopeTexts = null;

  // The bridge's messageDispatch_: parse, write "params" back as compact
  // JSON with a line feed, dispatch, answer the handler's text.
  F.dispatch = function (text) {
    if (F.envelopeTexts) {
      F.envelopeTexts.push(text);
    }
    var read = F.readEnvelope(text);
    var env = read.env;
    var params = read.params;
    var paramsText = read.paramsText;
    var controller = env && typeof env.controller === 'number' ? Math.trunc(env.controller) : 0;
    var method = env && typeof env.method === 'number' ? Math.trunc(env.method) : 0;
    F.calls.push({ controller: controller, method: method, params: params });
    if (F.onDispatch) {
      F.onDispatch(method, params);
    }
    if (F.failNext[method]) {
      var r = F.failNext[method];
      delete F.failNext[method];
      return r;
    }
    var recv = receivers[controller];
    var reply = recv ? recv(method, params || {}, paramsText) : null;
    return reply === null ? paramsText : reply;
  };

  // SendMessage 14100: the envelope as the program writes it.
  F.envelope = function (code, params, raw) {
    var env = { method: code };
    if (params !== undefined) {
      env.params = raw || typeof params === 'string' ? params : writeJson(params);
    }
    return writeJson(env);
  };

  F.send = function (code, params, raw) {
    var text = F.envelope(code, params, raw);
    var reply;
    if (window.nativeAppTest && typeof window.nativeAppTest.sendToPage === 'function') {
      reply = window.nativeAppTest.sendToPage(text);
    } else {
      try {
        reply = typeof window.messageReceiver === 'function' ? window.messageReceiver(text) : '';
      } catch (e) {
        reply = '';
      }
      reply = typeof reply === 'string' ? reply : '';
    }
    F.sent.push({ method: code, params: params, reply: reply });
    return reply;
  };

  // What the page bridge does after every load, once the scripts ran.
  F.isReady = function () {
    F.dispatch(JSON.stringify({ controller: 14000, method: 14106 }));
  };

  F.ready = function () {
    return F.stopped > 0 && (F.pagesSent > 0 || !window.LoomsteadEditor || !window.LoomsteadEditor.state ||
      !window.LoomsteadEditor.state.started);
  };

  F.callsOf = function (method) {
    return F.calls.filter(function (c) { return c.method === method; });
  };

  F.resetRecords = function () {
    F.calls = [];
    F.sent = [];
    F.alerts = [];
  };

  window.FakeProgram = F;
  if (!window.nativeApp) {
    window.nativeApp = { messageDispatch_: function (text) { return F.dispatch(String(text)); } };
  }
})();
