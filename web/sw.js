// The site's service worker: after one visit the game starts and plays offline. The cache
// name changes with every build (the site tool writes it here), so an updated build is
// fetched whole on the next visit and the old cache dropped once the new worker runs.
const CACHE = 'mallday-@VERSION@';
const FILES = @FILES@;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE)
    .then((cache) => cache.addAll(FILES.map((f) => new Request(f, {cache: 'reload'}))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith('mallday-') && k !== CACHE)
      .map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

// The site's files from this build's cache, falling back to the network: the page, the
// program and the packs always come from one build. A pack fetched from the network (the
// 2x images of a dense screen) is kept for the next time.
self.addEventListener('fetch', (event) => {
  const url = new URL(event.request.url);
  if (event.request.method !== 'GET' || url.origin !== self.location.origin) return;
  event.respondWith(caches.match(event.request, {ignoreSearch: true, cacheName: CACHE})
    .then((hit) => hit || fetch(event.request).then((response) => {
      if (response.ok && url.pathname.endsWith('.pack')) {
        const copy = response.clone();
        event.waitUntil(caches.open(CACHE).then((cache) => cache.put(event.request, copy)));
      }
      return response;
    })));
});
