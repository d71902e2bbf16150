// The game's settings folder in the browser's storage: /data, a folder in memory copied to and from
// IndexedDB, with a journal in localStorage for the moment between a flush and the end of its copy.
// page.js mounts it before the game starts and hands the game the result; each of the game's flushes
// calls sync() with the keys it changed.
"use strict";

window.brassloStorage = (function () {
  const FOLDER = "/data";
  const FILES = ["settings.json", "settings.json.bak"];
  const JOURNAL = "brasslo-settings-journal";
  const LOCK = "brasslo-settings";
  // A database held open in another tab at an older version blocks the opening; the game does not
  // wait for it longer than this, and plays on with its settings in memory.
  const OPEN_LIMIT_MS = 700;
  let usable = false;
  let warned = false;
  let pending = {};  // changes not yet copied to IndexedDB
  let copying = false, copyAgain = false;
  let journal = null;  // the journal this tab wrote last
  const synced = [];  // resolvers waiting for every copy so far to finish

  function problem(why) {
    if (warned) return;
    warned = true;
    console.warn("brasslo: the browser's storage cannot be used (" + why + "); settings stay in memory for this visit");
  }
  const describe = (e) => (e && e.name ? e.name + ": " + e.message : String((e && e.message) || e || "unknown error"));

  // The settings file's rules (the engine's own): one JSON object of booleans and 32-bit integers.
  function decode(text) {
    if (typeof text !== "string") return null;
    let values;
    try {
      values = JSON.parse(text);
    } catch (e) {
      return null;
    }
    if (!values || typeof values !== "object" || Array.isArray(values)) return null;
    for (const value of Object.values(values)) {
      const integer = Number.isInteger(value) && value >= -2147483648 && value <= 2147483647;
      if (typeof value !== "boolean" && !integer) return null;
    }
    return values;
  }
  function encode(values) {
    const sorted = {};
    for (const key of Object.keys(values).sort()) sorted[key] = values[key];
    return JSON.stringify(sorted) + "\n";
  }
  function readFile(name) {
    try {
      return FS.readFile(FOLDER + "/" + name, {encoding: "utf8"});
    } catch (e) {
      return null;
    }
  }
  function writeFiles(text) {
    for (const name of FILES) FS.writeFile(FOLDER + "/" + name, text);
  }

  function writeJournal() {
    try {
      const files = {};
      for (const name of FILES) {
        const text = readFile(name);
        if (text !== null) files[name] = text;
      }
      journal = JSON.stringify(files);
      localStorage.setItem(JOURNAL, journal);
    } catch (e) {}  // no localStorage: IndexedDB alone
  }
  function dropJournal() {
    try {
      // Another tab's journal, written since, stays for that tab to drop.
      if (journal !== null && localStorage.getItem(JOURNAL) === journal) localStorage.removeItem(JOURNAL);
    } catch (e) {}
    journal = null;
  }
  // The values of a journal left by a copy that did not finish, when it is whole: an object of the
  // folder's files, each a valid settings file. Anything else is logged, dropped and ignored.
  function readJournal() {
    let text = null;
    try {
      text = localStorage.getItem(JOURNAL);
    } catch (e) {}
    if (text === null) return null;
    let files = null, why = null;
    try {
      files = JSON.parse(text);
    } catch (e) {
      why = "not valid JSON";
    }
    if (!why && (!files || typeof files !== "object" || Array.isArray(files))) why = "not a JSON object";
    for (const [name, file] of why ? [] : Object.entries(files)) {
      if (!FILES.includes(name)) why = "an unknown file " + JSON.stringify(name);
      else if (!decode(file)) why = name + " is not a valid settings file";
      if (why) break;
    }
    if (!why && !(FILES[0] in files)) why = "no " + FILES[0];
    if (why) {
      console.warn("brasslo: the settings journal is damaged (" + why + "); it is ignored");
      try {
        localStorage.removeItem(JOURNAL);
      } catch (e) {}
      return null;
    }
    return decode(files[FILES[0]]);
  }

  // What IndexedDB holds now (another tab's copy included): the main file, else its backup; null
  // when neither is there and valid.
  function readStored(done) {
    const db = IDBFS.dbs[FOLDER];
    let store;
    try {
      store = db.transaction([IDBFS.DB_STORE_NAME], "readonly").objectStore(IDBFS.DB_STORE_NAME);
    } catch (e) {
      return done(null, e);
    }
    const texts = [];
    let left = FILES.length, failed = null;
    FILES.forEach((name, i) => {
      const request = store.get(FOLDER + "/" + name);
      request.onsuccess = () => {
        const entry = request.result;
        texts[i] = entry && entry.contents ? new TextDecoder().decode(entry.contents) : null;
        if (--left === 0) done(failed ? null : decode(texts[0]) || decode(texts[1]), failed);
      };
      request.onerror = (e) => {
        e.preventDefault();
        failed = request.error;
        if (--left === 0) done(null, failed);
      };
    });
  }

  // Tabs of the game take turns at copying: each reads what is stored, merges the keys it changed
  // into it and writes that back, all under one lock, so no tab undoes another's change to a
  // different key.
  function withLock(work) {
    if (navigator.locks) navigator.locks.request(LOCK, () => new Promise(work));
    else work(() => {});
  }
  function finishCopy(error) {
    copying = false;
    if (error) problem(describe(error));
    if (copyAgain && usable) {
      copyAgain = false;
      copy();
      return;
    }
    copyAgain = false;
    if (!error && Object.keys(pending).length === 0) dropJournal();
    synced.splice(0).forEach((resolve) => resolve());
  }
  function copy() {
    if (copying) {
      copyAgain = true;
      return;
    }
    copying = true;
    const local = decode(readFile(FILES[0]));
    withLock((release) => readStored((stored, error) => {
      if (error || !usable) {
        release();
        return finishCopy(error);
      }
      // The changes that arrived while the stored copy was read are in the folder already: they go too.
      const merged = Object.assign({}, stored || local || {}, pending);
      pending = {};
      writeFiles(encode(merged));
      FS.syncfs(false, (err) => {
        release();
        finishCopy(err);
      });
    }));
  }

  // Called by each flush of the game with the keys it changed (their JSON).
  function sync(changed) {
    if (!usable) return;
    Object.assign(pending, decode(changed) || {});
    writeJournal();
    copy();
  }

  // Another tab asks for the database (it wants a newer version): this one lets it go and keeps
  // its settings in memory from now on.
  function letGo(db) {
    db.close();
    delete IDBFS.dbs[FOLDER];
    usable = false;
    console.warn("brasslo: another tab asked for the browser's storage; this tab keeps its settings in memory from now on");
  }

  // Opens the database IDBFS keeps /data in, as IDBFS would, and gives it the connection; done(why)
  // with why null once it is open.
  function openDatabase(done) {
    let settled = false, request;
    const finish = (db, why) => {
      if (settled) {
        if (db) db.close();  // opened too late: the game already plays from memory
        return;
      }
      settled = true;
      clearTimeout(timer);
      if (db) IDBFS.dbs[FOLDER] = db;
      done(why);
    };
    const timer = setTimeout(() => finish(null, "the settings database did not open within " + OPEN_LIMIT_MS + " ms"),
                             OPEN_LIMIT_MS);
    try {
      request = indexedDB.open(FOLDER, IDBFS.DB_VERSION);
    } catch (e) {
      return finish(null, describe(e));
    }
    request.onupgradeneeded = () => {
      const db = request.result;
      const store = db.objectStoreNames.contains(IDBFS.DB_STORE_NAME)
                        ? request.transaction.objectStore(IDBFS.DB_STORE_NAME)
                        : db.createObjectStore(IDBFS.DB_STORE_NAME);
      if (!store.indexNames.contains("timestamp")) store.createIndex("timestamp", "timestamp", {unique: false});
    };
    request.onblocked = () => finish(null, "another tab holds the settings database open; it was asked to let it go");
    request.onsuccess = () => {
      const db = request.result;
      db.onversionchange = () => letGo(db);
      finish(db, null);
    };
    request.onerror = (e) => {
      e.preventDefault();
      finish(null, describe(request.error));
    };
  }

  // Makes /data and fills it from IndexedDB, then puts back a journal left by a copy that did not
  // finish; done(usable) once that is over (at once without storage).
  function mount(done) {
    try {
      if (typeof indexedDB === "undefined" || !indexedDB) throw new Error("no IndexedDB");
      FS.mkdir(FOLDER);
      FS.mount(IDBFS, {}, FOLDER);
    } catch (e) {
      problem(describe(e));
      done(false);
      return;
    }
    openDatabase((why) => {
      if (why) {
        problem(why);
        return done(false);
      }
      FS.syncfs(true, (err) => {
        if (err) {
          problem(describe(err));
          return done(false);
        }
        usable = true;
        const restored = readJournal();
        if (restored) {
          const merged = Object.assign({}, decode(readFile(FILES[0])) || decode(readFile(FILES[1])) || {}, restored);
          writeFiles(encode(merged));
          Object.assign(pending, restored);
          journal = null;
          writeJournal();
          copy();
        }
        done(true);
      });
    });
  }

  return {
    mount: mount,
    sync: sync,
    // Resolves once every flush so far is in IndexedDB.
    saved: () => new Promise((resolve) => (copying ? synced.push(resolve) : resolve())),
    usable: () => usable,
  };
})();
