// The game's settings folder in the browser's storage: /data, backed by IndexedDB, with a journal
// in localStorage for the moment between a flush and the end of its copy. page.js mounts it before
// the game starts and hands the game the result; the game's flushes call sync().
"use strict";

window.brassloStorage = (function () {
  // Copying /data to IndexedDB is asynchronous, so a reload right after a flush could miss the copy:
  // each flush therefore also leaves the folder's files in a journal in localStorage, which is
  // written at once and dropped when IndexedDB has them. A start finds a journal only when the last
  // copy did not finish, and puts it back.
  const JOURNAL = "brasslo-settings-journal";
  let usable = false;
  let warned = false;
  let syncing = false, syncAgain = false;
  const synced = [];  // resolvers waiting for every copy so far to finish

  function problem(why) {
    if (warned) return;
    warned = true;
    console.warn("brasslo: the browser's storage cannot be used (" + why + "); settings stay in memory for this visit");
  }
  function writeJournal() {
    try {
      const files = {};
      for (const name of FS.readdir("/data")) {
        if (FS.isFile(FS.stat("/data/" + name).mode)) files[name] = FS.readFile("/data/" + name, {encoding: "utf8"});
      }
      localStorage.setItem(JOURNAL, JSON.stringify(files));
    } catch (e) {}  // no localStorage: IndexedDB alone
  }
  function restoreJournal() {
    let files = null;
    try {
      files = JSON.parse(localStorage.getItem(JOURNAL) || "null");
    } catch (e) {}
    if (!files || typeof files !== "object") return false;
    for (const [name, text] of Object.entries(files)) {
      if (typeof text === "string" && /^[\w.-]+$/.test(name)) FS.writeFile("/data/" + name, text);
    }
    return true;
  }

  // Copies /data to IndexedDB (a copy asked for during another runs once that one ends).
  function sync() {
    if (!usable) return;
    writeJournal();
    if (syncing) {
      syncAgain = true;
      return;
    }
    syncing = true;
    FS.syncfs(false, (err) => {
      syncing = false;
      if (err) problem(err.message || String(err));
      if (syncAgain) {
        syncAgain = false;
        sync();
        return;
      }
      if (!err) {
        try {
          localStorage.removeItem(JOURNAL);
        } catch (e) {}
      }
      synced.splice(0).forEach((resolve) => resolve());
    });
  }

  // Makes /data and fills it from IndexedDB; done(usable) once that is over (at once without storage).
  function mount(done) {
    try {
      if (typeof indexedDB === "undefined") throw new Error("no IndexedDB");
      FS.mkdir("/data");
      FS.mount(IDBFS, {}, "/data");
    } catch (e) {
      problem(e.message || String(e));
      done(false);
      return;
    }
    FS.syncfs(true, (err) => {
      if (err) {
        problem(err.message || String(err));
      } else {
        usable = true;
        if (restoreJournal()) sync();
      }
      done(usable);
    });
  }

  return {
    mount: mount,
    sync: sync,
    // Resolves once every flush so far is in IndexedDB.
    saved: () => new Promise((resolve) => (syncing ? synced.push(resolve) : resolve())),
    usable: () => usable,
  };
})();
