/* Quernstone's behaviour for exported pages: modal windows and tooltips.
 * Plain script, no library needed. Never run inside the editor's canvas. */
(function () {
  'use strict';
  function closest(el, sel) {
    while (el && el.nodeType === 1) {
      if (el.matches ? el.matches(sel) : el.webkitMatchesSelector(sel)) {
        return el;
      }
      el = el.parentNode;
    }
    return null;
  }
  document.addEventListener('click', function (ev) {
    var opener = closest(ev.target, '[data-qs-modal]');
    if (opener) {
      var m = document.getElementById(opener.getAttribute('data-qs-modal'));
      if (m) {
        ev.preventDefault();
        m.classList.add('qs-open');
      }
      return;
    }
    var closer = closest(ev.target, '[data-qs-dismiss]');
    if (closer) {
      var modal = closest(closer, '.qs-modal');
      if (modal) {
        modal.classList.remove('qs-open');
      }
    }
  });
  var tip = null;
  document.addEventListener('mouseover', function (ev) {
    var t = closest(ev.target, '[data-qs-tooltip]');
    if (!t) {
      return;
    }
    tip = tip || document.createElement('div');
    tip.className = 'qs-tooltip';
    tip.textContent = t.getAttribute('data-qs-tooltip');
    document.body.appendChild(tip);
    var r = t.getBoundingClientRect();
    tip.style.left = (r.left + window.pageXOffset) + 'px';
    tip.style.top = (r.bottom + window.pageYOffset + 4) + 'px';
  });
  document.addEventListener('mouseout', function (ev) {
    if (tip && closest(ev.target, '[data-qs-tooltip]') && tip.parentNode) {
      tip.parentNode.removeChild(tip);
    }
  });
})();
