/* Quernstone MFE: mobile first, em. */
Fx.gridSuite({
  name: 'MFE', framework: 'quernstone', mobileFirst: true, useEM: true, breakpoints: [640, 960],
  rows: [
    { name: 'three steps', op: function (LE, c) {
      LE.commands.setColumnValue(c[0], 'base', 'span', 12); LE.commands.setColumnValue(c[1], 'base', 'span', 12);
      LE.commands.setColumnValue(c[0], '640', 'span', 6); LE.commands.setColumnValue(c[1], '640', 'span', 6);
      LE.commands.setColumnValue(c[0], '960', 'span', 3); LE.commands.setColumnValue(c[1], '960', 'span', 9); },
      html: ['qs-col qs-span-12 qs-640-span-6 qs-960-span-3', 'qs-col qs-span-12 qs-640-span-6 qs-960-span-9'],
      css: ['@media (min-width: 40em) {', '@media (min-width: 60em) {'],
      rects: { 639: [1, 1], 640: [0.5, 0.5], 959: [0.5, 0.5], 960: [0.25, 0.75] } }
  ]
});
