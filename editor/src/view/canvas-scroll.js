/* Scrolling the canvas. The canvas frame never shows a vertical scrollbar
 * of its own: some engines take a frame's scrollbar off the width its media
 * queries see, so a page taller than the canvas would show the layout of a
 * width one scrollbar narrower than the breakpoint chosen. The frame's root
 * hides its vertical overflow (script can still scroll it) and the editor
 * shows a bar of its own beside the frame, kept in step with the page; the
 * wheel and the scrolling keys scroll the page through script. */
(function (LE) {
  'use strict';

  var LINE = 40;
  var lane = null;
  var size = null;
  var box = null;
  var lastY = 0;          // the page's position the bar last agreed with

  function win() {
    var f = LE.canvas.frame();
    return f ? f.contentWindow : null;
  }

  function root() {
    var d = LE.canvas.document();
    return d ? d.documentElement : null;
  }

  // The bar's range follows the page's height. Its position follows the
  // page when forced (after the editor moved or rebuilt the page) or when
  // the page moved since last seen; a page scroll event that comes after
  // the bar has moved on never pulls the bar back.
  function follow(force) {
    var w = win();
    var r = root();
    if (!lane || !w || !r) {
      return;
    }
    LE.canvas.showNear();
    var extra = Math.max(0, r.scrollHeight - r.clientHeight);
    // Set only when it changes: every step of a scroll comes here.
    var height = (lane.clientHeight + extra) + 'px';
    if (size.style.height !== height) {
      size.style.height = height;
    }
    var y = w.pageYOffset;
    if (force || Math.abs(y - lastY) >= 1) {
      lastY = y;
      if (Math.abs(lane.scrollTop - y) >= 1) {
        lane.scrollTop = y;
      }
    }
  }

  // After the editor moved or rebuilt the page: its fill may have changed
  // too. A scroll only moves the page.
  function sync() {
    LE.canvas.fitFill();
    follow(true);
  }

  function onPageScroll() {
    follow(false);
  }

  function scrollBy(dy) {
    var w = win();
    if (!w) {
      return false;
    }
    var before = w.pageYOffset;
    w.scrollTo(w.pageXOffset, before + dy);
    follow(true);
    return w.pageYOffset !== before;
  }

  function scrollTo(y) {
    var w = win();
    if (w) {
      w.scrollTo(w.pageXOffset, y);
      follow(true);
    }
  }

  // Scrolls the page as little as shows node's whole box in the canvas, or
  // its top when it is taller than the canvas: an item added away from the
  // part of the page shown (a double click adds at the end) was out of
  // sight. Answers whether the box is in the canvas now.
  function reveal(node) {
    var w = win();
    var r = root();
    var el = node ? LE.canvas.canvasOf(node) : null;
    if (!w || !r || !el) {
      return false;
    }
    var box = el.getBoundingClientRect();
    var height = r.clientHeight || w.innerHeight;
    // A little room beside the box when there is some, so that its outline
    // is not cut by the canvas's edge.
    var room = Math.max(0, Math.min(LINE / 2, (height - box.height) / 2));
    var dy = 0;
    if (box.top < 0 || box.height > height) {
      dy = box.top - room;
    } else if (box.bottom > height) {
      dy = box.bottom - height + room;
    }
    if (dy) {
      scrollBy(dy);
      box = el.getBoundingClientRect();
    }
    return box.top >= -1 && (box.bottom <= height + 1 || box.top <= 1);
  }

  // Whether a box of the page under the pointer scrolls this way itself.
  function innerScrolls(el, dy) {
    var d = el && el.ownerDocument;
    for (; el && el.nodeType === 1 && el !== d.body && el !== d.documentElement; el = el.parentNode) {
      if (el.scrollHeight <= el.clientHeight) {
        continue;
      }
      var oy = d.defaultView.getComputedStyle(el).overflowY;
      if (oy !== 'auto' && oy !== 'scroll') {
        continue;
      }
      if (dy > 0 ? el.scrollTop + el.clientHeight < el.scrollHeight - 1 : el.scrollTop > 0) {
        return true;
      }
    }
    return false;
  }

  function onWheel(ev) {
    var w = win();
    if (!w || ev.ctrlKey || Math.abs(ev.deltaY || 0) <= Math.abs(ev.deltaX || 0)) {
      return;
    }
    var dy = ev.deltaY * (ev.deltaMode === 1 ? LINE : ev.deltaMode === 2 ? w.innerHeight : 1);
    if (ev.view === w && innerScrolls(ev.target, dy)) {
      return;
    }
    if (scrollBy(dy)) {
      ev.preventDefault();
    }
  }

  // Older engines give only keyCode.
  var KEY_CODES = { 32: ' ', 33: 'PageUp', 34: 'PageDown', 35: 'End', 36: 'Home', 38: 'ArrowUp', 40: 'ArrowDown' };

  function onKey(ev) {
    var w = win();
    if (!w || ev.defaultPrevented || ev.ctrlKey || ev.metaKey || ev.altKey || LE.textEdit.isEditing()) {
      return;
    }
    var t = ev.target;
    if (t && (t.isContentEditable || /^(INPUT|TEXTAREA|SELECT|BUTTON)$/.test(t.tagName || ''))) {
      return;
    }
    var key = ev.key || KEY_CODES[ev.keyCode] || '';
    var page = Math.max(LINE, w.innerHeight - LINE);
    var r = root();
    if (key === 'PageDown' || (key === ' ' && !ev.shiftKey) || key === 'Spacebar') {
      scrollBy(page);
    } else if (key === 'PageUp' || (key === ' ' && ev.shiftKey)) {
      scrollBy(-page);
    } else if (key === 'ArrowDown' || key === 'Down') {
      scrollBy(LINE);
    } else if (key === 'ArrowUp' || key === 'Up') {
      scrollBy(-LINE);
    } else if (key === 'Home') {
      scrollTo(0);
    } else if (key === 'End') {
      scrollTo(r ? r.scrollHeight : 0);
    } else {
      return;
    }
    ev.preventDefault();
  }

  // The engine's scrollbar width (none where scrollbars overlay the page).
  function scrollbarWidth() {
    lane.style.width = '50px';
    return Math.max(0, lane.offsetWidth - lane.clientWidth);
  }

  LE.canvasScroll = {
    // Builds the bar beside the frame's box (both in the stage).
    create: function (stage, frameBox) {
      box = frameBox;
      size = LE.dom.h('div', { id: 'ls-vscroll-size' });
      lane = LE.dom.h('div', { id: 'ls-vscroll' }, [size]);
      stage.appendChild(lane);
      var width = scrollbarWidth();
      lane.style.width = width + 'px';
      box.style.right = width + 'px';
      lane.addEventListener('scroll', function () {
        var w = win();
        if (w && Math.abs(w.pageYOffset - lane.scrollTop) >= 1) {
          w.scrollTo(w.pageXOffset, lane.scrollTop);
          lastY = w.pageYOffset;
        }
      });
      // Wheels over the stage beside a narrow canvas scroll the page too.
      box.addEventListener('wheel', onWheel, { passive: false });
      window.addEventListener('resize', onPageScroll);
    },
    // Input of a newly written canvas document.
    attach: function (d) {
      d.addEventListener('wheel', onWheel, { passive: false });
      d.addEventListener('keydown', onKey, false);
      d.addEventListener('scroll', onPageScroll, false);
      d.addEventListener('input', onPageScroll, false);
      // Images and style sheets change the page's height as they load.
      d.addEventListener('load', onPageScroll, true);
      d.defaultView.addEventListener('resize', onPageScroll);
    },
    sync: sync,
    scrollBy: scrollBy,
    reveal: reveal
  };
})(window.LoomsteadEditor);
