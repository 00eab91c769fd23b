// The page's side of the web backend (window_web.cpp): linked into
// every program built with emscripten. page.js fills Module.vpcEvents and
// calls Module.vpcWake on input; the canvas is Module.canvas; Module.vpcEnded
// hears of the program's end; Module.vpcWakeUps counts the waits that ended
// (the browser test checks that an idle program has none).
mergeInto(LibraryManager.library, {
  // Suspends the program until the page's next input, or the timer when
  // milliseconds >= 0: a program with nothing due costs the page nothing.
  vpc_web_wait: function (milliseconds) {
    return Asyncify.handleSleep(function (wakeUp) {
      var timer = 0;
      var wake = function () {
        if (Module.vpcWake !== wake) return;
        Module.vpcWake = null;
        clearTimeout(timer);
        Module.vpcWakeUps = (Module.vpcWakeUps || 0) + 1;
        wakeUp();
      };
      Module.vpcWake = wake;
      if (milliseconds >= 0) timer = setTimeout(wake, milliseconds);
    });
  },

  vpc_web_notice: function (text) {
    if (Module.vpcNotice) Module.vpcNotice(UTF8ToString(text));
  },

  vpc_web_question: function (text) {
    if (Module.vpcQuestion) Module.vpcQuestion(UTF8ToString(text));
  },

  vpc_web_ended: function (code) {
    if (Module.vpcEnded) Module.vpcEnded(code);
  },

  vpc_web_next_event: function (event) {
    var queue = Module.vpcEvents;
    if (!queue || queue.length === 0) return 0;
    var e = queue.shift();
    for (var i = 0; i < 4; ++i) HEAP32[(event >> 2) + i] = e[i] | 0;
    return 1;
  },

  vpc_web_screen_text: function (listing, listingLength, copy, copyLength) {
    if (Module.vpcScreenText) {
      Module.vpcScreenText(UTF8ToString(listing, listingLength), UTF8ToString(copy, copyLength));
    }
  },

  vpc_web_present: function (rgba, width, height, x, y, w, h) {
    var canvas = Module.canvas;
    if (!canvas) return;
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
      Module.vpcContext = null;
      if (Module.vpcResized) Module.vpcResized(width, height);
    }
    if (!Module.vpcContext) Module.vpcContext = canvas.getContext('2d', { alpha: false });
    var pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
    Module.vpcContext.putImageData(new ImageData(pixels, width, height), 0, 0, x, y, w, h);
    if (!Module.vpcFrames) Module.vpcFirstFrameAt = performance.now();
    Module.vpcFrames = (Module.vpcFrames || 0) + 1;
    if (Module.vpcPresented) Module.vpcPresented();
  },
});
