/* The replies that hand over a 200-page project keep every byte. */
(function () {
  'use strict';
  Fx.replySuite(200, {
    unchanged: '134093:58be89abc5126ddd', modular: '160181:9311de565a4489be', flat: '163041:d976320a4f8c29ba',
    preview: '161304:42e33181edb84a9f', merged: '140483:f132487f93aa89cc'
  });
})();
