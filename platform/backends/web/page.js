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
//     keys: [[['Esc', 'Escape'], ...], {panel: 'Bookmarks', rows: [...]}],
//                             // the touch screen's key bar (below)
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

    // ------------------------------------------------------------------ touch

    // A tap is a left click where the finger is (the pointer moves there
    // first), a long press the right button, a vertical swipe the wheel: a
    // notch for each three text rows' worth of travel (the finger going up
    // scrolls on, as on a phone).
    var LONG_PRESS = 500, SLOP = 10;
    var touch = null;
    function touchPoint(t) { return { clientX: t.clientX, clientY: t.clientY }; }
    canvas.addEventListener('touchstart', function (e) {
      e.preventDefault();
      showKeyBar(true);
      if (e.touches.length !== 1) { touch = null; return; }
      var t = e.touches[0];
      touch = { x: t.clientX, y: t.clientY, lastY: t.clientY, swiping: false, pressed: false, travel: 0 };
      pointerAt(touchPoint(t));
      touch.timer = setTimeout(function () {
        if (!touch || touch.swiping) return;
        touch.pressed = true;
        send([3, 1, 1, 0]);  // held until the finger lifts
      }, LONG_PRESS);
    }, { passive: false });
    canvas.addEventListener('touchmove', function (e) {
      e.preventDefault();
      if (!touch || e.touches.length !== 1) return;
      var t = e.touches[0];
      if (!touch.swiping && Math.abs(t.clientY - touch.y) > SLOP) {
        touch.swiping = true;
        clearTimeout(touch.timer);
      }
      if (!touch.swiping || touch.pressed) return;
      var notch = canvas.getBoundingClientRect().height * 3 / 25;
      touch.travel += touch.lastY - t.clientY;
      touch.lastY = t.clientY;
      var notches = touch.travel > 0 ? Math.floor(touch.travel / notch) : Math.ceil(touch.travel / notch);
      if (!notches) return;
      touch.travel -= notches * notch;
      send([WHEEL, -notches, 0, 0]);  // finger up: on through the text (Down)
    }, { passive: false });
    function touchEnd(e) {
      e.preventDefault();
      if (!touch) return;
      clearTimeout(touch.timer);
      if (touch.pressed) send([3, 1, 0, 0]);
      if (!touch.swiping && !touch.pressed && e.type === 'touchend') {
        send([3, 0, 1, 0]);
        send([3, 0, 0, 0]);
      }
      touch = null;
    }
    canvas.addEventListener('touchend', touchEnd, { passive: false });
    canvas.addEventListener('touchcancel', touchEnd, { passive: false });

    // On a touch screen, a bar of the keys the program needs (page.keys:
    // rows of [label, key] where key is a name of KEYS, ' ', a character, or
    // a chord such as 'Ctrl+F1'; a row may be a panel that a button opens),
    // and the waiting question's answers as buttons. A key typed on a real
    // keyboard hides it again.
    var keyBar = document.createElement('div');
    keyBar.className = 'vpc-keys';
    keyBar.setAttribute('role', 'toolbar');
    keyBar.hidden = true;
    var answers = document.createElement('div');
    answers.className = 'vpc-answers';
    keyBar.appendChild(answers);
    function sendKey(key) {
      var mods = 0;
      while (/^(Ctrl|Alt|Shift)\+./.test(key)) {
        var mod = key.slice(0, key.indexOf('+'));
        mods |= mod === 'Shift' ? 1 : mod === 'Ctrl' ? 2 : 4;
        key = key.slice(mod.length + 1);
      }
      if (KEYS.hasOwnProperty(key)) send([1, KEYS[key], 0, mods]);
      else if (key === ' ') send([1, SPACE, 0, 0]);
      else send([1, CHARACTER, key.codePointAt(0), 0]);
    }
    function keyButton(label, key, parent) {
      var b = document.createElement('button');
      b.type = 'button';
      b.textContent = label;
      b.dataset.key = key;
      // On pointerdown, so that the canvas keeps the focus and no click delay.
      b.addEventListener('pointerdown', function (e) { e.preventDefault(); sendKey(key); });
      b.addEventListener('click', function (e) { if (e.detail === 0) sendKey(key); });  // keyboard activation
      parent.appendChild(b);
      return b;
    }
    (page.keys || []).forEach(function (row) {
      var line = document.createElement('div');
      line.className = 'vpc-key-row';
      if (row.panel) {
        var panel = document.createElement('div');
        panel.className = 'vpc-key-panel';
        panel.hidden = true;
        row.rows.forEach(function (r) {
          var l = document.createElement('div');
          l.className = 'vpc-key-row';
          r.forEach(function (k) { keyButton(k[0], k[1], l); });
          panel.appendChild(l);
        });
        var toggle = document.createElement('button');
        toggle.type = 'button';
        toggle.textContent = row.panel;
        toggle.className = 'vpc-panel-toggle';
        toggle.addEventListener('pointerdown', function (e) { e.preventDefault(); panel.hidden = !panel.hidden; layout(); });
        line.appendChild(toggle);
        (row.keys || []).forEach(function (k) { keyButton(k[0], k[1], line); });
        keyBar.appendChild(line);
        keyBar.appendChild(panel);
        return;
      }
      row.forEach(function (k) { keyButton(k[0], k[1], line); });
      keyBar.appendChild(line);
    });
    screen.parentNode.insertBefore(keyBar, screen.nextSibling);
    function showKeyBar(shown) {
      if (keyBar.hidden === !shown) return;
      keyBar.hidden = !shown;
      layout();
    }
    if ((window.matchMedia && matchMedia('(pointer: coarse)').matches) || navigator.maxTouchPoints > 0) {
      keyBar.hidden = false;
    }
    document.addEventListener('keydown', function (e) { if (e.isTrusted && !e.repeat) showKeyBar(false); }, true);
    // The question's answers ("I = yes, N = no", "0–5 = font"), as buttons.
    function showQuestion(text) {
      answers.textContent = '';
      (text ? text.split(', ') : []).forEach(function (part) {
        var m = /^(\S)(?:\u2013(\S))? = (.*)$/.exec(part);
        if (!m) return;
        var first = m[1].charCodeAt(0), last = m[2] ? m[2].charCodeAt(0) : first;
        for (var c = first; c <= last && c - first < 10; ++c) {
          var key = String.fromCharCode(c);
          keyButton(m[2] ? key : key + ' \u2014 ' + m[3], key.toLowerCase(), answers);
        }
      });
      if (!keyBar.hidden) layout();
    }

    // ------------------------------------------------------------------ wheel

    // A notch is 100 pixels of travel in Chrome and Firefox (3 lines, or a
    // page's worth counted as one notch); the program gets whole notches.
    var WHEEL = 5, travel = 0;
    canvas.addEventListener('wheel', function (e) {
      e.preventDefault();
      var step = e.deltaMode === 1 ? e.deltaY * 100 / 3 : e.deltaMode === 2 ? e.deltaY * 100 : e.deltaY;
      if ((step > 0) !== (travel > 0)) travel = 0;
      travel += step;
      var notches = travel > 0 ? Math.floor(travel / 100) : Math.ceil(travel / 100);
      if (!notches) return;
      travel -= notches * 100;
      send([WHEEL, -notches, 0, 0]);  // positive: away from the user
    }, { passive: false });

    // ---------------------------------------------------------------- notices

    // What the program said on standard error that the user should see
    // (a printout, a failed save): shown over the picture for a few seconds.
    var notice = document.createElement('div');
    notice.className = 'vpc-notice';
    notice.setAttribute('role', 'status');
    notice.style.cssText = 'position:absolute;left:8px;bottom:8px;max-width:calc(100% - 32px);' +
      'padding:4px 8px;background:#202020;color:#fff;border:1px solid #808080;' +
      'font:14px monospace;word-break:break-all;pointer-events:none;display:none';
    screen.appendChild(notice);
    var noticeTimer = 0;
    function showNotice(text) {
      // The printer's file is the page's own: the user gets it as a download.
      notice.textContent = text.replace('printed to ' + PRINTOUT, 'printed: LPT1.TXT is downloaded');
      notice.style.display = '';
      clearTimeout(noticeTimer);
      noticeTimer = setTimeout(function () { notice.style.display = 'none'; }, 4000);
    }

    // ----------------------------------------------------------------- layout

    // The picture fills the element it is in at the largest size that keeps
    // its 4:3 shape (640x480 has square pixels already), in device pixels.
    // The canvas holds the program's picture as it is (and takes the
    // pointer); what shows is a view over it, scaled sharply: by whole
    // factors without smoothing, then the last fraction smoothed.
    var view = document.createElement('canvas');
    view.setAttribute('aria-hidden', 'true');
    view.style.cssText = 'position:absolute;pointer-events:none';
    screen.insertBefore(view, canvas.nextSibling);
    canvas.style.opacity = '0';
    var prescaled = document.createElement('canvas');
    var drawPending = false;
    function draw() {
      drawPending = false;
      var w = canvas.width, h = canvas.height, vw = view.width, vh = view.height;
      if (!w || !h || !vw || !vh) return;
      var kx = Math.max(1, Math.floor(vw / w)), ky = Math.max(1, Math.floor(vh / h));
      var context = view.getContext('2d', { alpha: false });
      if (kx * w === vw && ky * h === vh) {
        context.imageSmoothingEnabled = false;
        context.drawImage(canvas, 0, 0, vw, vh);
        return;
      }
      if (prescaled.width !== w * kx || prescaled.height !== h * ky) {
        prescaled.width = w * kx;
        prescaled.height = h * ky;
      }
      var p = prescaled.getContext('2d', { alpha: false });
      p.imageSmoothingEnabled = false;
      p.drawImage(canvas, 0, 0, prescaled.width, prescaled.height);
      context.imageSmoothingEnabled = true;
      context.imageSmoothingQuality = 'low';  // bilinear
      context.drawImage(prescaled, 0, 0, vw, vh);
    }
    function drawSoon() {
      if (drawPending) return;
      drawPending = true;
      requestAnimationFrame(draw);
    }
    function layout() {
      var w = canvas.width, h = canvas.height;
      var shownHeight = w * 3 === h * 4 ? h : w * 3 / 4;
      var ratio = window.devicePixelRatio || 1;
      var box = screen.getBoundingClientRect();
      var roomX = Math.floor(box.width * ratio), roomY = Math.floor(box.height * ratio);
      var f = Math.min(roomX / w, roomY / shownHeight);
      var deviceWidth = Math.max(1, Math.round(w * f)), deviceHeight = Math.max(1, Math.round(shownHeight * f));
      deviceWidth = Math.min(deviceWidth, roomX), deviceHeight = Math.min(deviceHeight, roomY);
      canvas.style.width = view.style.width = (deviceWidth / ratio) + 'px';
      canvas.style.height = view.style.height = (deviceHeight / ratio) + 'px';
      view.style.left = canvas.offsetLeft + 'px';
      view.style.top = canvas.offsetTop + 'px';
      if (view.width !== deviceWidth || view.height !== deviceHeight) {
        view.width = deviceWidth;
        view.height = deviceHeight;
      }
      draw();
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
      vpcPresented: drawSoon,
      vpcNotice: showNotice,
      vpcQuestion: showQuestion,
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
