/* Quernstone DDE: desktop down, em. */
Fx.gridSuite({
  name: 'DDE', framework: 'quernstone', useEM: true, breakpoints: [480],
  rows: [
    { name: 'span 6 at 480', op: function (LE, c) { LE.commands.setColumnValue(c[0], '480', 'span', 6); LE.commands.setColumnValue(c[1], '480', 'span', 6); },
      html: ['qs-col qs-span-4 qs-480-span-6', 'qs-col qs-span-8 qs-480-span-6'],
      css: ['@media (max-width: 30em) {', '.qs-row { margin-left: -0.5em; margin-right: -0.5em; }'],
      rects: { 481: [0.333, 0.667], 480: [0.5, 0.5], 320: [0.5, 0.5] } },
    { name: 'push and pull swap the shown order', op: function (LE, c) { LE.commands.setColumnValue(c[0], 'base', 'push', 8); LE.commands.setColumnValue(c[1], 'base', 'pull', 4); },
      html: ['qs-col qs-span-4 qs-push-8 qs-480-span-6', 'qs-col qs-span-8 qs-pull-4 qs-480-span-6'],
      css: ['.qs-push-8 { left: 66.666667%; }', '.qs-pull-4 { right: 33.333333%; }'] }
  ]
});
