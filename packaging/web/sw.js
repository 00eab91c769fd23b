// The site kept whole in the browser's cache when the service worker is
// installed: every page, script, reader and the archive, so that the
// magazine opens and reads without the network. The settings and bookmarks
// are in IndexedDB already. A new build (another version here) replaces the
// cache. Requests go to the network first and fall back to the cache, so an
// updated site is seen at once while online.
'use strict';
var CACHE = 'brindlemoor14-@VERSION@';
var FILES = [
  './', 'index.html', 'reader.html', 'reader.js', 'reader.css', 'page.js', 'offline.js',
  'manifest.webmanifest', 'BM14.DAT', 'bm14.js', 'bm14.wasm', 'bm14b.js', 'bm14b.wasm',
  'icons/brindlemoor14-32.png', 'icons/brindlemoor14-64.png', 'icons/brindlemoor14-128.png',
  'icons/brindlemoor14-256.png',
];

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(CACHE).then(function (cache) { return cache.addAll(FILES); })
    .then(function () { return self.skipWaiting(); }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (name) {
      return name.indexOf('brindlemoor14-') === 0 && name !== CACHE;
    }).map(function (name) { return caches.delete(name); }));
  }).then(function () { return self.clients.claim(); }));
});

self.addEventListener('fetch', function (event) {
  if (event.request.method !== 'GET') return;
  event.respondWith(fetch(event.request).then(function (response) {
    if (response.ok && new URL(event.request.url).origin === self.location.origin) {
      var copy = response.clone();
      caches.open(CACHE).then(function (cache) { cache.put(event.request, copy); });
    }
    return response;
  }).catch(function () {
    // Offline: the kept copy; a reader page's address carries its parameters.
    return caches.match(event.request, { ignoreSearch: true });
  }));
});
