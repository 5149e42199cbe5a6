/* Page events against the page's state, and page switching through the
 * program (32106-32108) so the pages bar, the model and the preview agree. */
(function () {
  'use strict';
  var F = window.FakeProgram;
  F.configure({
    model: Fx.model({ position: [1], pages: [
      Fx.page('Home', '<p id="h1">upper</p>', [{ name: 'Sub', html: Fx.doc('Sub', '<p id="sub">sub</p>'), headerContent: '' }]),
      Fx.page('home', '<p id="h2">lower</p>'),
      Fx.page('Contact', '<p id="c">contact</p>')
    ] })
  });
  var LE = function () { return window.LoomsteadEditor; };
  function shownId() {
    var p = LE().canvas.document().querySelector('p');
    return p ? p.id : null;
  }

  T.test('start: the current page from 14106, the others as background pages', function () {
    T.eq(LE().state.currentName, 'home');
    T.eq(shownId(), 'h2');
    var loads = F.sent.filter(function (s) { return s.method === 14229; }).map(function (s) { return s.params.pageName; });
    T.deepEq(loads, ['home', 'Sub', 'Home', 'Contact'], 'children first, as the program sends them');
    T.eq(LE().state.allPagesSent, true);
  });

  T.test('names differing in case share a file but each shows its own html', function () {
    F.send(14231, { pageName: 'Home' });
    T.eq(shownId(), 'h1');
    F.send(14229, { pageName: 'home', pagePath: 'layout/home.html' });
    T.eq(shownId(), 'h2');
  });

  T.test('14231, 14232, 14230 and 14233 keep the page list in step', function () {
    F.send(14231, { pageName: 'Contact' });
    T.eq(LE().state.currentName, 'Contact');
    F.model.pages.push(Fx.page('Added', '<p id="added">new</p>'));
    F.model.position = [3];
    F.send(14226);
    F.send(14232, { pageName: 'Added', pagePath: 'layout/added.html' });
    T.eq(LE().state.currentName, 'Added');
    T.eq(shownId(), 'added');
    F.send(14233, { oldName: 'Added', newName: 'Contact' });
    T.eq(LE().state.currentName, 'Added', 'a rename onto an existing name is refused');
    T.ok(F.logs.some(function (l) { return /existing name/.test(l.message); }), 'logged');
    // The program stores each change before it tells the page.
    F.model.pages[3].name = 'Renamed';
    F.send(14233, { oldName: 'Added', newName: 'Renamed' });
    T.eq(LE().state.currentName, 'Renamed');
    F.model.pages.pop();
    F.model.position = [2];
    F.send(14230, { pageName: 'Renamed' });
    T.eq(LE().state.currentName, null);
    T.eq(LE().state.pages.has('Renamed'), false);
    F.send(14231, { pageName: 'Contact' });
    T.eq(shownId(), 'c');
    F.send(14230, { pageName: 'Nope' });
    F.send(14231, { pageName: 'Nope' });
    T.eq(LE().state.currentName, 'Contact', 'unknown names change nothing');
  });

  // After a page event the editor reads the program's page tree, not the
  // pages' html nor the editor's data (either may be megabytes); the whole
  // model only when the tree names a page it does not hold, whose html it
  // then takes.
  T.test('a page event reads the page tree, and the whole model only for a new page', function () {
    var reads = function () {
      return F.callsOf(10100).map(function (c) {
        if (!c.params) {
          return 'whole';
        }
        return c.params.html === false && c.params.editorData === false ? 'tree' : JSON.stringify(c.params);
      });
    };
    F.resetRecords();
    var moved = F.model.pages.splice(2, 1)[0];
    F.model.pages.unshift(moved);
    F.send(14226);
    T.deepEq(reads(), ['tree']);
    T.deepEq(LE().project.pageList(LE().state.model).map(function (p) { return p.name; }).slice(0, 2), ['Contact', 'Home'],
      'the list follows the program\'s order');
    F.model.pages.splice(0, 1);
    F.model.pages.push(moved);
    F.resetRecords();
    F.model.pages.push(Fx.page('Fresh', '<p id="fresh">fresh</p>'));
    F.send(14226);
    T.deepEq(reads(), ['tree', 'whole']);
    T.ok(/id="fresh"/.test(LE().state.pages.get('Fresh').currentHtml()), 'the new page came with its html');
    F.model.pages.pop();
    F.send(14230, { pageName: 'Fresh' });
  });

  // A page deleted, a new page renamed to its name: the editor shows and
  // hands over the new page's own html, never the deleted page's.
  T.test('a page that takes a deleted page\'s name shows its own html', function () {
    var held = function () { return Array.from(LE().state.pages.keys()).sort().join(','); };
    var programs = function () {
      return LE().project.pageList(F.model).map(function (p) { return p.name; }).sort().join(',');
    };
    F.model.pages.push(Fx.page('Gone', '<p id="gone">old text</p>'));
    F.send(14226);
    F.send(14231, { pageName: 'Gone' });
    T.eq(shownId(), 'gone');
    // Told of the deletion while the program still holds the page (the
    // order an older program used): the next page event drops it.
    F.send(14230, { pageName: 'Gone' });
    F.model.pages.pop();
    F.model.position = [2];
    F.send(14231, { pageName: 'Contact' });
    F.send(14226);
    T.eq(held(), programs(), 'the editor holds the program\'s pages');
    F.model.pages.push(Fx.page('Fresh', '<p id="fresh">new text</p>'));
    F.model.position = [3];
    F.send(14226);
    F.send(14232, { pageName: 'Fresh', pagePath: 'layout/fresh.html' });
    F.model.pages[3].name = 'Gone';
    F.send(14233, { oldName: 'Fresh', newName: 'Gone' });
    F.send(14226);
    T.eq(LE().state.currentName, 'Gone');
    T.eq(shownId(), 'fresh', 'the renamed page shows its own html');
    T.eq(held(), programs());
    LE().commands.setAttribute(LE().state.currentPage().doc.querySelector('p'), 'title', 'edited');
    var answer = F.send(14201, F.writeJson(F.model));
    T.ok(/edited[^<]*>new text/.test(answer) && !/old text/.test(answer), 'the hand-over carries the new page\'s html');
    F.model.pages.pop();
    F.model.position = [2];
    F.send(14230, { pageName: 'Gone' });
    F.send(14231, { pageName: 'Contact' });
    T.eq(held(), programs());
  });

  T.test('the pages list and the previous/next buttons switch through the program', function () {
    F.model.pages.splice(3, 1);
    F.model.position = [2];
    F.send(14240, { panelName: 'layout' });
    var item = document.querySelector('.ls-pages li[data-page="Sub"]');
    T.ok(item !== null, 'Sub listed');
    T.eq(item.textContent, 'Sub', 'names shown as text');
    item.click();
    T.deepEq(F.callsOf(32106).pop().params, { position: [0, 0] });
    T.eq(LE().state.currentName, 'Sub');
    Array.prototype.find.call(document.querySelectorAll('.ls-row-buttons button'), function (b) { return b.textContent === 'Next'; }).click();
    T.eq(F.callsOf(32107).length, 1);
    T.eq(LE().state.currentName, 'home');
    Array.prototype.find.call(document.querySelectorAll('.ls-row-buttons button'), function (b) { return b.textContent === 'Previous'; }).click();
    T.eq(LE().state.currentName, 'Sub');
  });

  T.test('a page name with markup is shown as text', function () {
    F.model.pages.push(Fx.page('<img src=x onerror="parent.pwned=1">', '<p>x</p>'));
    F.send(14226);
    F.send(14240, { panelName: 'layout' });
    var items = Array.prototype.map.call(document.querySelectorAll('.ls-pages li'), function (li) { return li.textContent; });
    T.ok(items.indexOf('<img src=x onerror="parent.pwned=1">') >= 0, 'shown as text');
    T.eq(document.querySelectorAll('.ls-pages img').length, 0);
    T.eq(window.pwned, undefined);
  });

  T.test('panels: 14240 shows a panel; preview hides the chrome and keeps links inert', function () {
    F.send(14240, { panelName: 'properties' });
    T.eq(document.getElementById('ls-panel-properties').style.display, 'block');
    T.eq(JSON.parse(F.send(14215)).response, true);
    F.send(14228);
    T.eq(JSON.parse(F.send(14215)).response, false, 'no panels in preview');
    T.ok(document.getElementById('ls-app').classList.contains('ls-preview'));
    F.send(14228);
    T.eq(JSON.parse(F.send(14215)).response, true);
  });
})();
