// The machine's side of a page that runs a program of the virtual PC on its
// web backend (window_web.cpp, library.js): the program's files (those it
// reads fetched beside it, its own kept in IndexedDB, the printer's jobs
// offered as LPT1.TXT), the page's keyboard and mouse as the machine's, the
// canvas's size, and the page's end as the program's close request. The page
// itself (which program, its words) calls VpcPage.start:
//
//   VpcPage.start({
//     program: 'prog',        // prog.js and prog.wasm beside the page
//     canvas, screen,         // the canvas, and the element it is laid out in
//     fullscreen,             // a button that toggles fullscreen, or null
//     screenText,             // an element (an ARIA live region) that mirrors the screen's text, or null
//     copied: function (ok) {},  // after Ctrl+Shift+C: the text went to the clipboard, or not
//     fetch: ['PROG.DAT'],    // files put beside the program before it starts
//     unsavedPrefix: 'prog-unsaved:',  // localStorage keys of what is not yet kept
//     args: ['S', 'V'],       // the program's own parameters
//     seed: '3',              // --seed, or null
//     status: function (text) {},       // '' once the program runs
//     loadFailed: function (name, error) {},
//     ended: function (code) {},
//     stopped: function (what) {},
//   });
var VpcPage = (function () {
  'use strict';

  function start(page) {
    var program = page.program;
    var canvas = page.canvas;
    var screen = page.screen;
    var status = page.status;
    var events = [];
    var running = false;

    // Each program's files in a database of its own, which its tabs share.
    var SAVE = '/save/' + program;
    var PRINTOUT = '/print/LPT1.TXT';   // LPT1, handed out after each job
    // What had not reached IndexedDB when the page went: kept in localStorage
    // (which writes at once) under this prefix and the file's path.
    var UNSAVED = page.unsavedPrefix;

    // The platform options, then the program's own parameters. "--" keeps the
    // page's words from being options.
    var args = ['--data-dir=' + SAVE, '--printer=' + PRINTOUT];
    var seed = page.seed;
    if (seed && /^[0-9]{1,10}$/.test(seed) && Number(seed) <= 4294967295) args.push('--seed=' + seed);
    args.push('--');
    (page.args || []).slice(0, 8).forEach(function (word) {
      args.push(word.slice(0, 16));
    });

    // ------------------------------------------------------------------ files

    var saving = false, saveAgain = false;
    var unsynced = {}, inFlight = {};   // paths written since a sync started; those the running sync takes
    // Copies these files (or their absence) to IndexedDB, and nothing else: a
    // page that copied its whole folder would put back, with the copies it
    // read at its start, what another tab of the same program saved since.
    function store(paths, done) {
      var IDBFS = Module.IDBFS, finished = false;
      var end = function (error) { if (!finished) { finished = true; done(error); } };
      IDBFS.getDB(SAVE, function (error, db) {
        if (error) return end(error);
        var transaction;
        try {
          transaction = db.transaction([IDBFS.DB_STORE_NAME], 'readwrite');
        } catch (e) { return end(e); }
        var files = transaction.objectStore(IDBFS.DB_STORE_NAME);
        transaction.oncomplete = function () { end(null); };
        transaction.onabort = function () { end(transaction.error || new Error('the copy was aborted')); };
        paths.forEach(function (path) {
          IDBFS.loadLocalEntry(path, function (gone, entry) {
            var ignore = function () {};
            if (gone) IDBFS.removeRemoteEntry(files, path, ignore);
            else IDBFS.storeRemoteEntry(files, path, entry, ignore);
          });
        });
      });
    }
    // Copies what changed under SAVE to IndexedDB, and tells the other tabs.
    function save() {
      if (saving) { saveAgain = true; return; }
      saving = true;
      inFlight = unsynced;
      unsynced = {};
      Object.keys(inFlight).forEach(tell);
      store(Object.keys(inFlight), function (error) {
        saving = false;
        if (error) {
          console.warn('cannot keep the settings in this browser:', error);
          Object.assign(unsynced, inFlight);
        }
        inFlight = {};
        Module.vpcSaves = (Module.vpcSaves || 0) + 1;
        if (saveAgain) { saveAgain = false; save(); }
      });
    }

    // Tabs of the same program tell each other of every file they save, which
    // the others take into their own copy of the folder: a save there, which
    // keeps what another run saved meanwhile (a bookmark, a setting), then
    // reads the file as this tab left it. (The message comes while the
    // program waits, never in the middle of its save.)
    var channel = typeof BroadcastChannel === 'function' ? new BroadcastChannel('vpc' + SAVE) : null;
    var applying = false;   // a file another tab saved is being taken: no change of this page's own
    function tell(path) {
      if (!channel) return;
      var data = null;
      try { data = Module.FS.readFile(path); } catch (e) { /* deleted, or a temporary file already renamed */ }
      channel.postMessage({ path: path, data: data });
    }
    if (channel) {
      channel.onmessage = function (e) {
        var m = e.data || {}, path = m.path;
        if (!running || typeof path !== 'string' || path.indexOf(SAVE + '/') !== 0) return;
        if (path.slice(SAVE.length + 1).indexOf('/') >= 0 || !(m.data === null || m.data instanceof Uint8Array)) return;
        if (unsynced[path] || inFlight[path]) return;  // this page's own save of it is on its way
        applying = true;
        try {
          if (m.data) Module.FS.writeFile(path, m.data);
          else Module.FS.unlink(path);
        } catch (error) { /* a file this page never had */ }
        applying = false;
      };
    }
    // The sync starts once the program waits: by then a file replaced whole
    // has its name again (a sync that met the temporary file would fail).
    var saveTimer = 0;
    function changed(path) {
      if (applying) return;
      unsynced[path] = true;
      if (!saveTimer) saveTimer = setTimeout(function () { saveTimer = 0; save(); }, 0);
    }

    function toBase64(bytes) {
      var s = '';
      for (var i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
      return btoa(s);
    }
    function fromBase64(text) {
      var s = atob(text), bytes = new Uint8Array(s.length);
      for (var i = 0; i < s.length; ++i) bytes[i] = s.charCodeAt(i);
      return bytes;
    }

    // The page is going: IndexedDB cannot finish a sync now, so what it has
    // not got yet goes to localStorage ("f" and the bytes, or "d" for a file
    // deleted), which the next page puts back.
    function keepUnsynced() {
      Object.keys(Object.assign({}, inFlight, unsynced)).forEach(function (path) {
        var entry;
        try { entry = 'f' + toBase64(Module.FS.readFile(path)); } catch (e) { entry = 'd'; }
        try { localStorage.setItem(UNSAVED + path, entry); } catch (e) { console.warn('cannot keep ' + path + ':', e); }
      });
    }
    // Puts back what an earlier page kept in localStorage, and moves it to
    // IndexedDB before the program starts.
    function restoreUnsynced() {
      var keys = [];
      try {
        for (var i = 0; i < localStorage.length; ++i) {
          var key = localStorage.key(i);
          if (key.indexOf(UNSAVED + SAVE + '/') === 0) keys.push(key);
        }
      } catch (e) { return Promise.resolve(); }
      if (!keys.length) return Promise.resolve();
      var FS = Module.FS;
      keys.forEach(function (key) {
        var path = key.slice(UNSAVED.length), entry = localStorage.getItem(key) || 'd';
        if (path.slice(SAVE.length + 1).indexOf('/') >= 0) return;
        try {
          if (entry.charAt(0) === 'f') FS.writeFile(path, fromBase64(entry.slice(1)));
          else FS.unlink(path);
        } catch (e) { /* a file already gone, or an entry spoilt: nothing to put back */ }
      });
      return new Promise(function (resolve) {
        store(keys.map(function (key) { return key.slice(UNSAVED.length); }), function (error) {
          if (error) console.warn('cannot keep the settings in this browser:', error);
          else keys.forEach(function (key) { localStorage.removeItem(key); });
          resolve();
        });
      });
    }

    var printTimer = 0;
    // A print job is a burst of lines: once the printer has been quiet for a
    // moment, what it got is offered as a download.
    function printSoon() {
      clearTimeout(printTimer);
      printTimer = setTimeout(handOutPrintout, 700);
    }
    function handOutPrintout() {
      clearTimeout(printTimer);
      var FS = Module.FS, data;
      try { data = FS.readFile(PRINTOUT); } catch (e) { return; }
      if (!data.length) return;
      FS.truncate(PRINTOUT, 0);
      Module.vpcPrintouts = (Module.vpcPrintouts || []).concat([new TextDecoder().decode(data)]);
      var link = document.createElement('a');
      link.href = URL.createObjectURL(new Blob([data], { type: 'text/plain;charset=utf-8' }));
      link.download = 'LPT1.TXT';
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(function () { URL.revokeObjectURL(link.href); }, 60000);
    }

    // Every file the program closes after writing, renames (a settings file
    // is replaced whole) or deletes is written through at once.
    function watchFiles() {
      var FS = Module.FS;
      var close = FS.close, rename = FS.rename, unlink = FS.unlink, write = FS.write;
      var inSave = function (path) { return String(path).indexOf(SAVE + '/') === 0; };
      FS.close = function (stream) {
        var path = stream.path || '', written = (stream.flags & 3) !== 0;
        var result = close.apply(this, arguments);
        if (written && inSave(path)) changed(path);
        return result;
      };
      FS.rename = function (from, to) {
        var result = rename.apply(this, arguments);
        if (inSave(from) && !applying) unsynced[from] = true;
        if (inSave(to)) changed(to);
        return result;
      };
      FS.unlink = function (path) {
        var result = unlink.apply(this, arguments);
        if (inSave(path)) changed(path);
        return result;
      };
      FS.write = function (stream) {
        var result = write.apply(this, arguments);
        if (stream.path === PRINTOUT) printSoon();
        return result;
      };
    }

    function setUpFiles() {
      var FS = Module.FS;
      FS.mkdir('/save');
      FS.mkdir(SAVE);
      FS.mount(Module.IDBFS, {}, SAVE);
      FS.mkdir('/program');
      FS.mkdir('/print');
      // The platform looks for the program's archive beside it, found through
      // /proc/self/exe as on Linux.
      FS.symlink('/program/' + program, '/proc/self/exe');
      Module.addRunDependency('program-files');
      var fetched = Promise.all((page.fetch || []).map(function (name) {
        return fetch(name).then(function (response) {
          if (!response.ok) throw new Error('HTTP ' + response.status);
          return response.arrayBuffer();
        }).then(function (bytes) {
          FS.writeFile('/program/' + name, new Uint8Array(bytes));
        }, function (error) {
          throw { name: name, error: error };
        });
      }));
      var kept = new Promise(function (resolve) {
        FS.syncfs(true, function (error) {
          if (error) console.warn('no settings kept in this browser:', error);
          resolve();
        });
      });
      Promise.all([fetched, kept.then(restoreUnsynced)]).then(function () {
        watchFiles();
        status('');
        running = true;
        Module.removeRunDependency('program-files');
      }, function (failure) {
        page.loadFailed(failure.name, failure.error);
      });
    }

    function ended(code) {
      if (!running) return;
      running = false;
      handOutPrintout();
      if (Object.keys(unsynced).length) save();
      Module.vpcExitCode = code;
      page.ended(code);
    }

    // ------------------------------------------------------------ screen text

    // The screen's text as the machine tells it ("role<TAB>text" lines,
    // docs/automation.md) and what a copy takes; the live region shows it
    // once the screen has been still for a moment, so that a screen reader
    // hears the page the reader stopped at, not every line scrolled past.
    var listing = '', copyText = '', textTimer = 0;
    function screenTextChanged(newListing, newCopy) {
      listing = newListing;
      copyText = newCopy;
      if (!page.screenText) return;
      clearTimeout(textTimer);
      textTimer = setTimeout(mirrorScreenText, 250);
    }
    function mirrorScreenText() {
      var region = page.screenText, parts = [], list = null, lines = null;
      listing.split('\n').forEach(function (entry) {
        var tab = entry.indexOf('\t');
        if (tab < 0) return;
        var role = entry.slice(0, tab), text = entry.slice(tab + 1);
        if (role !== 'item' && role !== 'current') list = null;
        if (role !== 'line') lines = null;
        if (role === 'item' || role === 'current') {
          if (!list) { list = document.createElement('ul'); parts.push(list); }
          var row = document.createElement('li');
          row.textContent = text;
          if (role === 'current') row.setAttribute('aria-current', 'true');
          list.appendChild(row);
        } else if (role === 'line') {
          if (!lines) { lines = document.createElement('pre'); parts.push(lines); }
          lines.textContent += (lines.textContent ? '\n' : '') + text;
        } else {
          var p = document.createElement(role === 'heading' ? 'h2' : 'p');
          p.textContent = text;
          parts.push(p);
        }
      });
      var html = parts.map(function (part) { return part.outerHTML; }).join('');
      if (region.innerHTML === html) return;
      region.innerHTML = html;
      Module.vpcScreenTextShown = (Module.vpcScreenTextShown || 0) + 1;
    }
    // Ctrl+Shift+C: the article being read, else the screen's text.
    function copy() {
      var text = copyText;
      Module.vpcCopied = text;
      var done = function (ok) { if (page.copied) page.copied(ok); };
      if (navigator.clipboard && navigator.clipboard.writeText) {
        navigator.clipboard.writeText(text).then(function () { done(true); }, function () { done(false); });
      } else {
        done(false);
      }
    }

    // ------------------------------------------------------------------ input

    function send(event) {
      if (!running) return;
      events.push(event);
      if (Module.vpcWake) Module.vpcWake();
    }

    // Host keys by number, in the order of vpc::HostKey (platform/machine.h).
    var KEYS = {
      Enter: 2, Escape: 3, Backspace: 5, Tab: 6,
      ArrowUp: 7, ArrowDown: 8, ArrowLeft: 9, ArrowRight: 10, Home: 11, End: 12,
      PageUp: 13, PageDown: 14, Insert: 15, Delete: 16,
      F1: 17, F2: 18, F3: 19, F4: 20, F5: 21, F6: 22, F7: 23, F8: 24, F9: 25, F10: 26
    };
    var CHARACTER = 1, SPACE = 4, F1 = 17;

    // F11 and F12 stay the browser's (fullscreen, developer tools), and so do
    // Ctrl and Alt with letters (its shortcuts); Alt+Enter is fullscreen as in
    // the window. The rest goes to the program, which the page keeps from the
    // browser where the browser lets it.
    function keyDown(e) {
      if (!running || e.isComposing || e.metaKey) return;
      var mods = (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0);
      var altGr = e.getModifierState && e.getModifierState('AltGraph');
      var chord = e.ctrlKey || (e.altKey && !altGr);
      var named = KEYS.hasOwnProperty(e.key) ? KEYS[e.key] : 0;
      if (e.key === 'Enter' && e.altKey && !e.ctrlKey) {
        toggleFullscreen();  // as in the window
      } else if (e.ctrlKey && e.shiftKey && !e.altKey && (e.key === 'C' || e.key === 'c' || e.code === 'KeyC')) {
        copy();  // as in the window: never the program's
      } else if (named) {
        send([1, named, 0, mods]);
      } else if (chord) {
        // Ctrl+1..0 and Alt+1..0 stand for Ctrl+F1..F10 and Alt+F1..F10.
        var digit = /^[0-9]$/.test(e.key) ? e.key : /^Digit[0-9]$/.test(e.code) ? e.code.charAt(5) : '';
        if (!digit) return;
        send([1, F1 + (digit === '0' ? 9 : Number(digit) - 1), 0, mods]);
      } else if (e.key === ' ') {
        send([1, SPACE, 0, 0]);
      } else if (Array.from(e.key).length === 1) {
        send([1, CHARACTER, e.key.codePointAt(0), 0]);
      } else {
        return;
      }
      e.preventDefault();
    }

    var UNIT = 65536;  // pointer positions as fractions of the canvas
    function pointerAt(e) {
      var r = canvas.getBoundingClientRect();
      if (r.width <= 0 || r.height <= 0) return;
      var fx = Math.min(Math.max((e.clientX - r.left) / r.width, 0), 0.99999);
      var fy = Math.min(Math.max((e.clientY - r.top) / r.height, 0), 0.99999);
      send([2, Math.floor(fx * UNIT), Math.floor(fy * UNIT), 0]);
    }
    function button(e, down) {
      var b = e.button === 0 ? 0 : e.button === 2 ? 1 : -1;
      if (b < 0) return;
      pointerAt(e);
      send([3, b, down ? 1 : 0, 0]);
      e.preventDefault();
    }

    document.addEventListener('keydown', keyDown);
    canvas.addEventListener('mousemove', pointerAt);
    canvas.addEventListener('mousedown', function (e) { canvas.focus(); button(e, true); });
    window.addEventListener('mouseup', function (e) { button(e, false); });
    canvas.addEventListener('contextmenu', function (e) { e.preventDefault(); });
    // Leaving the page is closing the window: the program ends as it would
    // there (saving what a normal end saves), within this handler; what its
    // files' sync cannot finish any more waits in localStorage.
    var left = false;
    function leave() {
      if (left) return;
      left = true;
      send([4, 0, 0, 0]);
      if (Module.FS) keepUnsynced();
    }
    window.addEventListener('beforeunload', leave);
    window.addEventListener('pagehide', leave);

    // ----------------------------------------------------------------- layout

    // The picture fills a 4:3 screen (640x480 has square pixels already),
    // scaled by a whole number of device pixels where it fits.
    function layout() {
      var w = canvas.width, h = canvas.height;
      var shownHeight = w * 3 === h * 4 ? h : w * 3 / 4;
      var ratio = window.devicePixelRatio || 1;
      var box = screen.getBoundingClientRect();
      var roomX = box.width * ratio, roomY = box.height * ratio;
      var scale = Math.floor(Math.min(roomX / w, roomY / shownHeight));
      if (scale < 1) scale = Math.min(roomX / w, roomY / shownHeight);
      canvas.style.width = (w * scale / ratio) + 'px';
      canvas.style.height = (shownHeight * scale / ratio) + 'px';
    }
    window.addEventListener('resize', layout);
    document.addEventListener('fullscreenchange', layout);
    function toggleFullscreen() {
      if (document.fullscreenElement) {
        document.exitFullscreen().catch(function () {});
      } else if (screen.requestFullscreen) {
        screen.requestFullscreen().catch(function () {});
      }
      canvas.focus();
    }
    if (page.fullscreen) page.fullscreen.addEventListener('click', toggleFullscreen);
    layout();

    // ---------------------------------------------------------------- program

    window.Module = {
      canvas: canvas,
      arguments: args,
      vpcEvents: events,
      vpcResized: layout,
      vpcScreenText: screenTextChanged,
      preRun: [setUpFiles],
      print: function (text) { console.log(text); },
      printErr: function (text) { console.warn(text); },
      onExit: ended,
      vpcEnded: ended,
      onAbort: function (what) { running = false; page.stopped(what); },
    };
    var script = document.createElement('script');
    script.src = program + '.js';
    document.body.appendChild(script);
  }

  return { start: start };
})();
