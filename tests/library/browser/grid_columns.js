// The columns of every grid row of document d, as parts of their row:
// [left, width] each, a hidden column [0, 0]. The editor canvas (in the
// program) and the exported site (in Chromium) are measured by this one
// function, so a difference is the page's and not the measurement's.
(function (d) {
  var rows = d.querySelectorAll('.qs-row, .row-fluid, .row');
  var out = [];
  Array.prototype.forEach.call(rows, function (row) {
    var box = row.getBoundingClientRect();
    Array.prototype.forEach.call(row.children, function (el) {
      var cls = ' ' + (el.getAttribute('class') || '') + ' ';
      if (!/ (qs-col|span\d+) /.test(cls)) { return; }
      var r = el.getBoundingClientRect();
      if ((r.width === 0 && r.height === 0) || box.width === 0) { out.push([0, 0]); return; }
      out.push([Math.round((r.left - box.left) / box.width * 1000) / 1000,
                Math.round(r.width / box.width * 1000) / 1000]);
    });
  });
  return JSON.stringify(out);
})
