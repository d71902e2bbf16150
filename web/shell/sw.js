// The offline copy of the game. Each file is kept under its name and the hash of its content, so a
// new build's worker keeps every file that did not change and fetches only those that did. The page
// installs the worker after the game's first frame: what it fetches then comes from the browser's
// HTTP cache (the server's validators make each a bodiless 304), never a second time over the link.
// A new build's worker waits until the page's next start, before any play, to take over.
const FILES = @FILES@;  // name -> the first 16 hex digits of its SHA-256
const BYTES = @BYTES@;  // their total size
const CACHE = "brasslo-files";

const key = (name) => new URL(name, self.registration.scope).href + "?v=" + FILES[name];

async function hashOf(body) {
  const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", body));
  return Array.from(digest.slice(0, 8), (b) => b.toString(16).padStart(2, "0")).join("");
}

// Tells the page (once per version: install runs once) that the offline copy was not kept.
async function tellSkipped(why) {
  console.warn("brasslo: no offline copy (" + why + "); the game plays online");
  for (const client of await self.clients.matchAll({type: "window", includeUncontrolled: true})) {
    client.postMessage({brasslo: "offline-skipped"});
  }
}

// Fetches and keeps what the copy lacks. Storage that is full or refused skips the copy without
// fetching anything, and the worker installs all the same, so no later visit tries again; a
// network failure or a file that does not match its hash fails the install, and the next visit
// fetches only what is still missing.
async function keepFiles() {
  let cache;
  try {
    cache = await caches.open(CACHE);
  } catch (e) {
    return tellSkipped("storage refused: " + e.message);
  }
  const missing = [];
  for (const name of Object.keys(FILES)) if (!(await cache.match(key(name)))) missing.push(name);
  if (missing.length === 0) return;
  try {
    const {quota, usage} = await navigator.storage.estimate();
    if (quota - usage < BYTES) return tellSkipped("storage full");
  } catch (e) {}  // no estimate: the writes below find out
  // The page itself as the browser fetched it, with its query (?lang=en), so its HTTP cache has it.
  const scope = new URL(self.registration.scope).pathname;
  const windows = await self.clients.matchAll({type: "window", includeUncontrolled: true});
  const page = windows.map((w) => w.url).find((url) => new URL(url).pathname === scope) || "./";
  await Promise.all(missing.map(async (name) => {
    const response = await fetch(name === "./" ? page : name);
    if (!response.ok) throw new Error(name + ": " + response.status);
    const body = await response.arrayBuffer();
    if ((await hashOf(body)) !== FILES[name]) throw new Error(name + " does not match its hash");
    try {
      const type = response.headers.get("Content-Type");  // the body is decoded: no encoding or length
      await cache.put(key(name), new Response(body, {headers: type ? {"Content-Type": type} : {}}));
    } catch (e) {
      if (e.name === "QuotaExceededError") throw Object.assign(new Error("storage full"), {full: true});
      throw e;
    }
  })).catch(async (e) => {
    if (!e.full) throw e;
    await Promise.all(missing.map((name) => cache.delete(key(name))));
    await tellSkipped(e.message);
  });
}

self.addEventListener("install", (event) => event.waitUntil(keepFiles()));

// The page asks at its start, before any play; another open tab of the game keeps the old worker.
self.addEventListener("message", (event) => {
  if (event.data !== "take-over") return;
  event.waitUntil(self.clients.matchAll({type: "window", includeUncontrolled: true})
    .then((windows) => (windows.length <= 1 ? self.skipWaiting() : undefined)));
});

// The files of older builds go, and so do the caches of builds before files were kept one by one.
self.addEventListener("activate", (event) => {
  const current = new Set(Object.keys(FILES).map(key));
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith("brasslo-") && name !== CACHE) await caches.delete(name);
    }
    const cache = await caches.open(CACHE);
    for (const request of await cache.keys()) if (!current.has(request.url)) await cache.delete(request);
    await self.clients.claim();
  })().catch(() => {}));
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== "GET" || url.origin !== self.location.origin) return;
  // The query only carries options (?lang=en): the page is the same file.
  let name = url.pathname.slice(new URL(self.registration.scope).pathname.length);
  if (name === "" || name === "index.html") name = "./";
  if (!(name in FILES)) return;
  event.respondWith(caches.open(CACHE)
    .then((cache) => cache.match(key(name)))
    .catch(() => undefined)
    .then((kept) => kept || fetch(request)));
});
