/* Quernstone MFP: mobile first, pixels: the base applies below the
 * smallest breakpoint, a breakpoint's values at and above it. */
Fx.gridSuite({
  name: 'MFP', framework: 'quernstone', mobileFirst: true, breakpoints: [768],
  rows: [
    { name: 'base stacked, side by side from 768', op: function (LE, c) {
      LE.commands.setColumnValue(c[0], 'base', 'span', 12); LE.commands.setColumnValue(c[1], 'base', 'span', 12);
      LE.commands.setColumnValue(c[0], '768', 'span', 4); LE.commands.setColumnValue(c[1], '768', 'span', 8); },
      html: ['qs-col qs-span-12 qs-768-span-4', 'qs-col qs-span-12 qs-768-span-8'],
      css: ['@media (min-width: 768px) {'], rects: { 767: [1, 1], 768: [0.333, 0.667], 1000: [0.333, 0.667] } }
  ]
});
