// The game's data in packages (the build's packages.json lists them, in the order a child is likely
// to reach them): the launch packages, the intro's pictures, before the game starts; the others in
// the background after its first frame, the device's language before the other one, those a waiting
// scene names before all. The intro's sounds and the title's files come first, alone on the link:
// nothing else is fetched until they are in. Every package is checked against the size and SHA-256
// of the table before its files are written; a download that fails, stalls or comes short is tried
// again, later and later, and meanwhile the page and the game show that they wait for the network.
"use strict";

window.brassloPackages = (function () {
  const STALL_MS = 10000;  // no byte for this long: the download is given up and tried again
  const FIRST_RETRY_MS = 500, LONGEST_RETRY_MS = 15000;
  const PARALLEL = 2;
  const FIRST_GROUPS = ["intro", "title", "intro2"];  // fetched first, in the device's language

  const query = new URLSearchParams(location.search).get("lang");
  const language = query === "ko" || query === "en" ? query
                 : (navigator.language || "").toLowerCase().startsWith("ko") ? "ko" : "en";

  const failing = new Set();  // packages (or the table) whose last try failed
  const waitingListeners = [];
  function setFailing(what, failed) {
    const before = failing.size > 0;
    if (failed) failing.add(what);
    else failing.delete(what);
    if (before !== failing.size > 0) waitingListeners.forEach((f) => f(failing.size > 0));
  }

  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const hex = (buffer) => Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, "0")).join("");

  // The body of `url`, reporting the bytes so far; rejects when no byte comes for STALL_MS. `again`:
  // from the network, not the browser's cache (which may keep what came wrong).
  async function read(url, onBytes, again) {
    const abort = new AbortController();
    let timer = setTimeout(() => abort.abort(), STALL_MS);
    const stillComing = () => {
      clearTimeout(timer);
      timer = setTimeout(() => abort.abort(), STALL_MS);
    };
    try {
      const response = await fetch(url, {credentials: "same-origin", signal: abort.signal, cache: again ? "reload" : "default"});
      if (!response.ok) throw new Error("HTTP " + response.status);
      const reader = response.body.getReader();
      const chunks = [];
      let length = 0;
      for (;;) {
        const {done, value} = await reader.read();
        if (done) break;
        chunks.push(value);
        length += value.length;
        stillComing();
        if (onBytes) onBytes(length);
      }
      const bytes = new Uint8Array(length);
      let at = 0;
      for (const chunk of chunks) {
        bytes.set(chunk, at);
        at += chunk.length;
      }
      return bytes;
    } finally {
      clearTimeout(timer);
    }
  }

  // Tries `once(again)` until it succeeds, waiting longer after each failure.
  async function untilDone(what, once) {
    for (let failures = 0; ; ++failures) {
      try {
        const result = await once(failures > 0);
        setFailing(what, false);
        return result;
      } catch (e) {
        setFailing(what, true);
        const wait = Math.min(FIRST_RETRY_MS * 2 ** failures, LONGEST_RETRY_MS) * (0.75 + Math.random() / 2);
        console.warn("brasslo: " + what + " not loaded (" + (e.message || e) + "), trying again in " +
                     Math.round(wait) + " ms");
        await sleep(wait);
      }
    }
  }

  async function check(entry, bytes) {
    if (bytes.length !== entry.size) throw new Error(bytes.length + " bytes, not " + entry.size);
    // Without a secure context the browser has no digest: the size is then the only check.
    if (!(window.crypto && crypto.subtle)) return;
    const digest = hex(await crypto.subtle.digest("SHA-256", bytes));
    if (digest !== entry.sha256) throw new Error("damaged: SHA-256 " + digest.slice(0, 12));
  }

  const download = (entry, onBytes) => untilDone("package " + entry.name, async (again) => {
    const bytes = await read(entry.file, onBytes, again);
    await check(entry, bytes);
    return bytes;
  });

  const table = untilDone("packages.json", async (again) => {
    const list = JSON.parse(new TextDecoder().decode(await read("packages.json", null, again))).packages;
    if (!Array.isArray(list)) throw new Error("no list of packages");
    return list;
  });
  const isLaunch = (entry) => entry.group === "launch" && (entry.language === "" || entry.language === language);

  // Received bytes of the launch packages, for the page's loading picture.
  const launchListeners = [];
  const launchBytes = new Map();
  let launchTotal = 0;
  function launchProgress(name, bytes) {
    launchBytes.set(name, bytes);
    let received = 0;
    launchBytes.forEach((b) => (received += b));
    launchListeners.forEach((f) => f(received, launchTotal));
  }
  // Starts at once, before the game's code has come.
  const launch = table.then((list) => {
    const entries = list.filter(isLaunch);
    launchTotal = entries.reduce((sum, e) => sum + e.size, 0);
    return Promise.all(entries.map((e) => download(e, (bytes) => launchProgress(e.name, bytes))
      .then((bytes) => ({entry: e, bytes}))));
  });

  function install(entry, bytes) {
    for (const file of entry.files) {
      const folder = file.path.slice(0, file.path.lastIndexOf("/"));
      if (folder) FS.createPath("/", folder.slice(1), true, true);
      FS.writeFile(file.path, bytes.subarray(file.offset, file.offset + file.size));
    }
  }

  let later = [];  // the packages still to come, in the order they are fetched; the game's numbers
  let awaited = new Set();  // those a waiting scene needs
  let fetching = false;
  let left = null;  // of them, those not in place yet (null until the list is made)
  const allIn = [];

  return {
    language: language,
    // Called with true when a download has failed and is being tried again, false when all go well.
    onWaiting: (f) => waitingListeners.push(f),
    onLaunchProgress: (f) => launchListeners.push(f),
    left: () => left,
    // Calls `f` once every package is in place.
    whenAllIn: (f) => (left === 0 ? f() : allIn.push(f)),

    // Resolves once the launch packages' files are in the page's file system, and the list of the
    // others is written for the game (/packages/expected.json).
    installLaunch: () => Promise.all([table, launch]).then(([list, arrived]) => {
      arrived.forEach(({entry, bytes}) => install(entry, bytes));
      const rest = list.filter((e) => !isLaunch(e));
      const mine = (e) => e.language === "" || e.language === language;
      later = rest.filter(mine).concat(rest.filter((e) => !mine(e)));
      left = later.length;
      if (left === 0) allIn.splice(0).forEach((f) => f());
      FS.createPath("/", "packages", true, true);
      FS.writeFile("/packages/expected.json", JSON.stringify(later.map((e) => ({
        name: e.name, group: e.group, language: e.language, size: e.size, files: e.files}))));
    }),

    // The game waits for these: they go first, and nothing else starts while they come.
    want: (names) => {
      awaited = new Set(names);
    },

    // Fetches the others in the background; `game` hears of each package's bytes and arrival by its
    // number in the list the game was given.
    fetchRest: (game) => {
      if (fetching) return;
      fetching = true;
      const todo = later.map((entry, index) => ({entry, index}));
      const first = (entry) => FIRST_GROUPS.includes(entry.group) && (entry.language === "" || entry.language === language);
      const byName = new Map(later.map((e) => [e.name, e]));
      const coming = new Set();  // the names of those on their way
      let arrival = null, arrived = () => {};  // resolved when the next one arrives
      const nextArrival = () => arrival || (arrival = new Promise((resolve) => (arrived = resolve)));
      // Marked as coming at once, so that a worker woken meanwhile sees it.
      const take = (test) => {
        const at = todo.findIndex((t) => test(t.entry));
        if (at < 0) return null;
        coming.add(todo[at].entry.name);
        return todo.splice(at, 1)[0];
      };
      // A waiting scene's packages first; while they come, nothing else starts. Then the first
      // groups', and nothing else until they are in; then the rest in order.
      const next = async () => {
        for (;;) {
          const awaitedComing = [...awaited].some((n) => coming.has(n));
          const item = take((e) => awaited.has(e.name)) || (!awaitedComing && take(first));
          if (item) return item;
          if (!awaitedComing && ![...coming].some((n) => first(byName.get(n)))) return take(() => true);
          await nextArrival();
        }
      };
      const worker = async () => {
        for (let item = await next(); item; item = await next()) {
          const {entry, index} = item;
          const bytes = await download(entry, (n) => game.received(index, n));
          install(entry, bytes);
          coming.delete(entry.name);
          awaited.delete(entry.name);
          game.arrived(index);
          arrival = null;
          arrived();
          if (--left === 0) allIn.splice(0).forEach((f) => f());
        }
      };
      for (let i = 0; i < PARALLEL; ++i) worker();
    },
  };
})();
