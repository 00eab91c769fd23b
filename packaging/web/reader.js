// The reader page: runs bm14 or bm14b (reader.html?program=...) on the
// virtual PC's page (page.js, the web backend's): the archive fetched, the
// settings and bookmarks kept in this browser, the page's words.
(function () {
  'use strict';

  var params = new URLSearchParams(location.search);
  var program = params.get('program') || 'bm14';
  var statusLine = document.getElementById('status');

  function status(text) { statusLine.textContent = text; }

  if (program !== 'bm14' && program !== 'bm14b') {
    status('No such reader: choose one on the first page.');
    return;
  }
  // As the window's title says.
  document.title = program === 'bm14' ? 'Brindlemoor 14 \u2014 graphical reader' : 'Brindlemoor 14 \u2014 text reader';

  VpcPage.start({
    program: program,
    canvas: document.getElementById('canvas'),
    screen: document.getElementById('screen'),
    fullscreen: document.getElementById('fullscreen'),
    screenText: document.getElementById('screen-text'),
    copied: function (ok) {
      var said = ok ? 'Copied to the clipboard.' : 'The browser did not let the page copy.';
      status(said);
      setTimeout(function () { if (statusLine.textContent === said) status(''); }, 1500);
    },
    // On a touch screen: the keys the readers need, and the bookmarks
    // (Ctrl+F1..F10 sets one in an article, Alt+F1..F10 recalls it in a menu).
    keys: [
      [['Esc', 'Escape'], ['Enter', 'Enter'], ['Space', ' '], ['\u2190', 'ArrowLeft'], ['\u2191', 'ArrowUp'],
       ['\u2193', 'ArrowDown'], ['\u2192', 'ArrowRight']],
      { panel: 'Bookmarks', keys: [['PgUp', 'PageUp'], ['PgDn', 'PageDown'], ['Home', 'Home'], ['End', 'End'],
                                   ['P', 'p']],
        rows: [
          [1, 2, 3, 4, 5, 6, 7, 8, 9, 10].map(function (n) { return ['Set ' + n, 'Ctrl+F' + n]; }),
          [1, 2, 3, 4, 5, 6, 7, 8, 9, 10].map(function (n) { return ['Go ' + n, 'Alt+F' + n]; }),
        ] },
    ],
    fetch: ['BM14.DAT'],
    // Each reader's files (BM14.CFG; BM14B.CFG and BM14.KJL) are kept apart.
    unsavedPrefix: 'brindlemoor14-unsaved:',
    // The program's own parameters from ?args= (for bm14b: "S V 2").
    args: (params.get('args') || '').split(/\s+/).filter(Boolean),
    seed: params.get('seed'),
    status: status,
    loadFailed: function (name, error) { status('Cannot load ' + name + ': ' + error.message); },
    ended: function (code) {
      status(code === 0 ? 'The reader has ended. Reload the page to start it again.'
                        : 'The reader has ended (exit code ' + code + ').');
    },
    stopped: function (what) { status('The reader stopped: ' + what); },
  });
})();
