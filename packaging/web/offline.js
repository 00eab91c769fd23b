// Registers the service worker (sw.js) that keeps the whole site, so that
// the magazine opens and reads with the network gone.
if ('serviceWorker' in navigator) {
  navigator.serviceWorker.register('sw.js').catch(function (error) {
    console.warn('the magazine cannot be kept for reading offline:', error);
  });
}
