/* Text edited in place: the selected text element becomes editable in the
 * canvas; Enter or Esc end the edit, which becomes one undo entry (the
 * program's save and its questions take the text typed so far in as an
 * entry of its own, and the edit goes on). While it
 * runs, the program's Copy, Cut, Paste, Delete and Select All reach the text
 * (the page answers their queries accordingly). */
(function (LE) {
  'use strict';
  var S = LE.state;

  var editing = null; // {node, el, before}

  // Each key typed: the program's Save follows typing not yet taken in.
  function typed() {
    S.notify('typing');
  }

  function start(node) {
    if (editing || !LE.grid.isTextElement(node)) {
      return false;
    }
    var el = LE.canvas.canvasOf(node);
    if (!el) {
      return false;
    }
    editing = { node: node, el: el, before: el.innerHTML };
    el.setAttribute('contenteditable', 'true');
    el.classList.add('ls-editing');
    el.addEventListener('input', typed);
    try {
      el.focus();
      var d = el.ownerDocument;
      var range = d.createRange();
      range.selectNodeContents(el);
      range.collapse(false);
      var sel = d.defaultView.getSelection();
      sel.removeAllRanges();
      sel.addRange(range);
    } catch (e) {
      // focus is a convenience only
    }
    S.notify('editing', true);
    return true;
  }

  // The edited text into the page's tree, one undo entry, when it differs.
  function takeText(e) {
    var rec = LE.commands.pageOf(e.node);
    if (rec && e.el.innerHTML !== e.before) {
      var frag = LE.html.cleanInline(e.el, rec.doc);
      var probe = rec.doc.createElement('div');
      probe.appendChild(frag.cloneNode(true));
      if (probe.innerHTML !== e.node.innerHTML) {
        LE.commands.replaceContent(e.node, frag, 'Edit text');
      }
      e.before = e.el.innerHTML;
    }
  }

  function end() {
    if (!editing) {
      return false;
    }
    var e = editing;
    editing = null;
    e.el.removeAttribute('contenteditable');
    e.el.classList.remove('ls-editing');
    e.el.removeEventListener('input', typed);
    takeText(e);
    S.notify('editing', false);
    // The edited copy back to what the tree holds.
    LE.view.render(e.node);
    return true;
  }

  function format(command) {
    if (!editing) {
      return;
    }
    var d = editing.el.ownerDocument;
    if (command === 'link') {
      var input = document.getElementById('ls-link-address');
      var href = input ? input.value.trim() : '';
      if (!href || LE.html.unsafeUrl(href)) {
        return;
      }
      d.execCommand('createLink', false, href);
    } else {
      d.execCommand(command, false, null);
    }
  }

  // The text typed so far into the tree while the edit goes on (the
  // program saves, or asks whether there is anything to save).
  function commit() {
    if (editing) {
      takeText(editing);
    }
  }

  LE.textEdit = {
    start: start,
    end: end,
    commit: commit,
    // Typed text the tree does not hold yet.
    holdsTyping: function () {
      return editing !== null && editing.el.innerHTML !== editing.before;
    },
    format: format,
    isEditing: function () {
      return editing !== null;
    },
    element: function () {
      return editing ? editing.el : null;
    }
  };
})(window.LoomsteadEditor);
