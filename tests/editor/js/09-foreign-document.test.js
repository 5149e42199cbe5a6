/* The bundles loaded into a document without the editor's marker define
 * their namespace and nothing else: no messageReceiver, no dispatch. */
(function () {
  'use strict';
  var F = window.FakeProgram;
  F.configure({ model: Fx.model() });

  function bundle(name) {
    var x = new XMLHttpRequest();
    x.open('GET', window.TEST_BUNDLE_DIR + '/editor-' + name + '.js', false);
    x.send(null);
    return x.responseText;
  }

  T.test('a foreign document gets the namespace only', function () {
    var frame = document.createElement('iframe');
    document.body.appendChild(frame);
    var w = frame.contentWindow;
    var sent = [];
    w.nativeApp = { messageDispatch_: function (t) { sent.push(t); return ''; } };
    ['s3', 's4', 's1', 's5', 's2'].forEach(function (b) {
      var text = bundle(b);
      T.ok(text.length > 1000, 'bundle ' + b + ' read');
      w.eval(text);
    });
    T.eq(typeof w.LoomsteadEditor, 'object', 'namespace defined');
    T.eq(typeof w.messageReceiver, 'undefined', 'no messageReceiver');
    T.eq(w.LoomsteadEditor.boot.started, false);
    T.eq(sent.length, 0, 'nothing dispatched');
    T.eq(w.LoomsteadEditor.start(), false, 'the start function refuses');
    T.eq(sent.length, 0);
    document.body.removeChild(frame);
  });

  T.test('the editor document defines messageReceiver through the one start function', function () {
    T.eq(typeof window.messageReceiver, 'function');
    T.eq(window.LoomsteadEditor.boot.started, true);
    T.eq(window.LoomsteadEditor.start(), true, 'a second call changes nothing');
    T.eq(F.callsOf(10100).length >= 1, true);
  });
})();
