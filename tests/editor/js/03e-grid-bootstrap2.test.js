/* Bootstrap 2: spanN and offsetN classes, four fixed breakpoints. */
Fx.gridSuite({
  name: 'Bootstrap 2', framework: 'bootstrap2', breakpoints: [480, 767, 979, 1200], shots: [1100, 979, 767, 480],
  rows: [
    { name: 'loaded', op: function () {}, html: ['span4', 'span8'],
      css: ['.row-fluid > .span4 { width: 31.06383%; }'], rects: { 1000: [0.311, 0.655] } },
    // Bootstrap 2's responsive sheet stacks the columns below 768 pixels at
    // full width; the grid's own fluid rules used to keep them at their
    // spans, the second one indented by the gutter.
    { name: 'stacked at full width at 767 and 480 without values for those widths', op: function () {},
      html: ['span4', 'span8'],
      boxes: { 768: [[0, 0.311], [0.345, 0.655]], 767: [[0, 1], [0, 1]], 480: [[0, 1], [0, 1]] } },
    { name: 'span 6 at 979', op: function (LE, c) { LE.commands.setColumnValue(c[0], '979', 'span', 6); LE.commands.setColumnValue(c[1], '979', 'span', 6); },
      html: ['span4 qs-979-span-6', 'span8 qs-979-span-6'], css: ['@media (max-width: 979px) {'],
      rects: { 980: [0.311, 0.655], 979: [0.483, 0.483], 800: [0.483, 0.483] },
      boxes: { 767: [[0, 0.483], [0.517, 0.483]], 480: [[0, 0.483], [0.517, 0.483]] } },
    { name: 'offset 1', op: function (LE, c) { LE.commands.setColumnValues(c[1], 'base', { offset: 1, span: 7 }); },
      html: ['span4 qs-979-span-6', 'span7 offset1 qs-979-span-6'], css: ['.row-fluid > .offset1 { margin-left:'] },
    { name: 'breakpoints are fixed: shown, without add and remove controls', op: function () {
      window.FakeProgram.send(14240, { panelName: 'layout' });
      var panel = document.getElementById('ls-panel-layout');
      window.T.eq(panel.querySelector('#ls-add-bp, #ls-add-bp-button, [data-remove-bp]'), null, 'no add or remove controls');
      var shown = Array.prototype.map.call(panel.querySelectorAll('[data-bp]'), function (el) { return el.getAttribute('data-bp'); });
      window.T.deepEq(shown, ['480', '767', '979', '1200'], 'the four breakpoints shown');
      panel.querySelector('[data-bp="767"]').click(); },
      alerts: ['FIXED_BREAKPOINTS_CLICK'], breakpoints: [480, 767, 979, 1200] }
  ]
});
