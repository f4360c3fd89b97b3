// Keeps the hosted page on the phone: every file of the page is cached when
// the worker is installed, so the page opens with the network off. Its
// caches are named after its scope, so that other pages on the same origin
// keep theirs, and each build's after the page's bytes, so that a changed
// page always replaces the old one.
"use strict";
const PREFIX = "quarterwave " + self.registration.scope + " ";
const CACHE = PREFIX + "@QUARTERWAVE_PAGE_HASH@";
const FILES = @QUARTERWAVE_PAGE_FILES@;

self.addEventListener("install", (event) => {
  // Past the HTTP cache: an old copy there must not become this build's.
  const requests = FILES.map((file) => new Request(file, { cache: "reload" }));
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(requests)).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(
    caches.keys()
      .then((names) => Promise.all(names.filter((name) => name.startsWith(PREFIX) && name !== CACHE)
        .map((name) => caches.delete(name))))
      .then(() => self.clients.claim()));
});

// The page itself from the network while the host answers it, so that a new
// build shows at the first visit after it is put up; this build's copy when
// there is no network or the host fails (any 5xx: a host that is down, a
// broken proxy). Everything else from this build's cache.
self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET") {
    return;
  }
  const cached = () => caches.open(CACHE).then((cache) => cache.match(request, { ignoreSearch: true }));
  if (request.mode === "navigate") {
    event.respondWith(fetch(request).then(
      (response) => (response.status >= 500 ? cached().then((found) => found || response) : response),
      () => cached().then((found) => found || Response.error())));
  } else {
    event.respondWith(cached().then((found) => found || fetch(request)));
  }
});
