/* Quernstone DDP: desktop down, pixels. */
Fx.gridSuite({
  name: 'DDP', framework: 'quernstone', breakpoints: [600], shots: [1000, 600, 400],
  rows: [
    { name: 'loaded', op: function () {}, html: ['qs-col qs-span-4', 'qs-col qs-span-8'],
      css: ['.qs-span-4 { width: 33.333333%; }', '.qs-col { position: relative; float: left;'],
      rects: { 1000: [0.333, 0.667], 601: [0.333, 0.667], 600: [0.333, 0.667] } },
    { name: 'span 12 at 600', op: function (LE, c) { LE.commands.setColumnValue(c[0], '600', 'span', 12); LE.commands.setColumnValue(c[1], '600', 'span', 12); },
      html: ['qs-col qs-span-4 qs-600-span-12', 'qs-col qs-span-8 qs-600-span-12'],
      css: ['@media (max-width: 600px) {', '  .qs-600-span-12 { width: 100%; }'],
      rects: { 601: [0.333, 0.667], 600: [1, 1], 599: [1, 1] } },
    { name: 'offset 2 base', op: function (LE, c) { LE.commands.setColumnValues(c[1], 'base', { offset: 2, span: 6 }); },
      html: ['qs-col qs-span-4 qs-600-span-12', 'qs-col qs-span-6 qs-offset-2 qs-600-span-12'],
      css: ['.qs-offset-2 { margin-left: 16.666667%; }'], rects: { 900: [0.333, 0.5] } },
    { name: 'hide at 600', op: function (LE, c) { LE.state.editKey = '600'; LE.selection.set(c[0]); LE.commands.setColumnValue(c[0], '600', 'hidden', true); LE.bus.alert('HIDDEN_ALERT', 'x'); },
      html: ['qs-col qs-span-4 qs-600-span-12 qs-600-hide', 'qs-col qs-span-6 qs-offset-2 qs-600-span-12'],
      alerts: ['HIDDEN_ALERT'], rects: { 600: [0, 1], 700: [0.333, 0.5] } },
    { name: 'add breakpoint 400', op: function (LE) { LE.commands.addBreakpoint(400); LE.commands.setColumnValue(LE.state.currentPage().doc.querySelector('.qs-col'), '400', 'hidden', false); },
      breakpoints: [400, 600], css: ['@media (max-width: 400px) {', '  .qs-400-show { display: block; }'],
      rects: { 400: [1, 1], 500: [0, 1] } },
    { name: 'move breakpoint 600 to 650', op: function (LE) { LE.commands.moveBreakpoint(600, 650); },
      html: ['qs-col qs-span-4 qs-400-show qs-650-span-12 qs-650-hide', 'qs-col qs-span-6 qs-offset-2 qs-650-span-12'],
      breakpoints: [400, 650], rects: { 650: [0, 1], 651: [0.333, 0.5] } },
    { name: 'remove breakpoint 650 (its values go)', op: function (LE) { LE.view.removeBreakpoint(650); },
      html: ['qs-col qs-span-4 qs-400-show', 'qs-col qs-span-6 qs-offset-2'], alerts: ['INTERACTION_BREAKPOINT_ALERT'],
      breakpoints: [400], rects: { 650: [0.333, 0.5] } },
    { name: 'six columns clamp spans and offsets', op: function (LE) {
      var s = JSON.parse(JSON.stringify(LE.state.settings)); s.maxColumns = 6; LE.commands.setGrid(s, 'cols'); LE.view.afterGridEdit(); },
      html: ['qs-col qs-span-4 qs-400-show', 'qs-col qs-span-6 qs-offset-2'], alerts: ['GRID_SPANS_CHANGE'],
      css: ['.qs-span-6 { width: 100%; }'] },
    { name: 'gutter 30', op: function (LE) {
      var s = JSON.parse(JSON.stringify(LE.state.settings)); s.gutter = 30; LE.commands.setGrid(s, 'gutter'); },
      css: ['.qs-row { margin-left: -15px; margin-right: -15px; }'] }
  ]
});
