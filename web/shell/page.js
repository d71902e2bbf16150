// The page around the game: checks for WebGL, mounts the game's settings folder (storage.js), hands
// it its data (packages.js), unlocks sound on the first touch or click, turns the host calls into
// logged events, shows the loading picture until the first frame and the turn-the-phone picture when
// held sideways, installs the offline copy and exposes window.brasslo for tests.
"use strict";

(function () {
  const canvas = document.getElementById("canvas");
  const message = document.getElementById("message");
  const korean = (navigator.language || "").toLowerCase().startsWith("ko");
  const loading = document.getElementById("loading");
  const turn = document.getElementById("turn");
  document.documentElement.lang = korean ? "ko" : "en";
  turn.setAttribute("aria-label", korean ? "휴대폰을 세워 주세요" : "Turn the phone upright");

  // The game's code is compiled as it arrives (index.html preloads it, its script and the table of
  // its data packages), while the browser readies its graphics (below).
  const get = () => fetch("brasslo.wasm", {credentials: "same-origin"});
  const compiled = WebAssembly.compileStreaming(get())
    .catch(() => get().then((r) => r.arrayBuffer()).then((bytes) => WebAssembly.compile(bytes)));

  function show(text) {
    message.textContent = text;
    message.hidden = false;
    canvas.hidden = true;
  }

  // A browser's first WebGL context can take hundreds of milliseconds (its graphics process sets up
  // then), and making a context holds the page's thread up meanwhile. A worker makes a throwaway
  // context at once, off that thread, so that the graphics set up while the game arrives; a worker
  // that never answers (refused by the browser, say) is let go after a while.
  const WARM_UP_LIMIT_MS = 3000;
  try {
    if (typeof OffscreenCanvas !== "undefined") {
      const source = URL.createObjectURL(new Blob(
        ["try { new OffscreenCanvas(1, 1).getContext('webgl'); } catch (e) {} postMessage('done');"],
        {type: "text/javascript"}));
      const worker = new Worker(source);
      const finish = () => {
        worker.terminate();
        URL.revokeObjectURL(source);
      };
      worker.onmessage = finish;
      worker.onerror = finish;
      setTimeout(finish, WARM_UP_LIMIT_MS);
    }
  } catch (e) {}  // no worker: the game's own context sets the graphics up

  // The game's context, made on its canvas with what the game asks for (OpenGL ES 2: no alpha,
  // depth, stencil or antialiasing): the game's own request then gets this same context. It is also
  // the check that the browser can show the game at all. The game asks for it after its launch, when
  // the page has nothing else to do: a context asked for before the browser's graphics are ready
  // (the worker above hurries them) holds the page's thread up until they are.
  function makeContext() {
    let context = null;
    try {
      context = canvas.getContext("webgl", {alpha: false, depth: false, stencil: false, antialias: false});
    } catch (e) {}
    if (context) return true;
    show(korean ? "이 브라우저에서는 WebGL을 쓸 수 없어 게임을 보여 줄 수 없어요. WebGL을 켜거나 다른 브라우저로 열어 주세요."
                : "This browser cannot show the game: WebGL is not available. Turn WebGL on or open the page in another browser.");
    console.error("brasslo: no WebGL, the game does not start");
    return false;
  }

  // The settings folder (storage.js), mounted before the game starts; the game is told whether it is
  // kept in the browser's storage. The game waits for it from the moment its script has run, but the
  // folder is filled only once the code is instantiated: writing files needs the game's memory, and a
  // browser whose storage answers sooner (Firefox) would otherwise find none.
  const storage = window.brassloStorage;
  function awaitSettings() {
    addRunDependency("settings");
  }
  function mountSettings() {
    storage.mount((usable) => {
      Module.arguments.push(usable ? "1" : "0");
      removeRunDependency("settings");
    });
  }

  // A touch device held sideways: its picture is up (index.html's media query) and the game waits
  // in the background until the device is turned back.
  const sideways = matchMedia("(orientation: landscape) and (pointer: coarse) and (hover: none)");
  const applySideways = () => Module._brasslo_sideways && Module._brasslo_sideways(sideways.matches ? 1 : 0);
  sideways.addEventListener("change", applySideways);

  // A gentle word at the bottom for a few seconds, once ever for each `key`.
  function note(key, text) {
    try {
      if (localStorage.getItem(key)) return;
      localStorage.setItem(key, "1");
    } catch (e) {}
    const box = document.getElementById("note");
    box.textContent = text;
    box.hidden = false;
    setTimeout(() => (box.hidden = true), 8000);
  }

  // The launch packages' files before the game starts (written once its memory is there, which the
  // file system writes through); the others after its first frame.
  const packages = window.brassloPackages;
  let instantiated;
  const memory = new Promise((resolve) => (instantiated = resolve));
  function installLaunch() {
    addRunDependency("packages");
    memory.then(packages.installLaunch).then(() => removeRunDependency("packages"));
  }
  // The loading picture's bar follows the launch packages; while a download is tried again, it turns
  // red and a line says that the game waits for the network.
  packages.onLaunchProgress((received, total) => {
    const percent = Math.round(100 * received / total);
    loading.lastElementChild.firstElementChild.style.width = percent + "%";
    loading.setAttribute("aria-valuenow", String(percent));
  });
  packages.onWaiting((waiting) => {
    if (firstFrame !== null) {
      Module._brasslo_waiting_for_network(waiting ? 1 : 0);
      return;
    }
    loading.classList.toggle("waiting", waiting);
    message.textContent = korean ? "인터넷 연결을 기다리고 있어요…" : "Waiting for the network…";
    message.hidden = !waiting;
  });

  const RUN_SLICE_MS = 10;  // of each animation frame, for a script's frames
  let firstFrame = null;
  window.Module = {
    canvas: canvas,
    arguments: [location.search, String(window.innerWidth), String(window.innerHeight),
                String(window.devicePixelRatio || 1), navigator.language || ""],
    // The game's run also waits for a waiting update's take-over (below): a page that starts again
    // under the new build runs nothing of the old one.
    preInit: [awaitSettings, installLaunch, () => {
      addRunDependency("take-over");
      takeOver.then(() => removeRunDependency("take-over"));
    }],
    makeContext: makeContext,
    instantiateWasm: (imports, done) => {
      compiled.then((module) => WebAssembly.instantiate(module, imports).then((instance) => {
        done(instance, module);
        mountSettings();  // while the data packages may still be on their way
        instantiated();
      })).catch((e) => Module.onFailure(String(e)));
      return {};
    },
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    syncSettings: storage.sync,
    wantPackages: packages.want,
    onFirstFrame: () => {
      firstFrame = performance.now();
      // The loading picture fades out over the first frames rather than going at once: a picture
      // removed in the very frame that would first show it (the page's thread is busy until the
      // game's first frame) never counts as the page's largest paint.
      loading.classList.add("gone");
      const remove = () => loading.remove();
      loading.addEventListener("transitionend", (e) => e.target === loading && remove());
      setTimeout(remove, 1000);
      applySideways();
      packages.fetchRest({received: (i, bytes) => Module._brasslo_package_received(i, bytes),
                          arrived: (i) => Module._brasslo_package_arrived(i)});
      document.dispatchEvent(new CustomEvent("brasslo-first-frame"));
    },
    onFailure: (why) => show((korean ? "게임을 시작할 수 없어요: " : "The game cannot start: ") + why),
  };

  // Browsers keep sound locked until a gesture; touchend, pointerup and keys count as one.
  function audioContext() {
    return Module.SDL2 && Module.SDL2.audioContext;
  }
  let hiddenWhileRunning = false;
  function unlockAudio() {
    const context = audioContext();
    if (context && context.state === "suspended" && !document.hidden) context.resume();
  }
  for (const type of ["touchend", "pointerup", "keydown"]) document.addEventListener(type, unlockAudio, true);
  // A hidden page is the game's background: its music pauses there, and the sound device sleeps.
  document.addEventListener("visibilitychange", () => {
    const context = audioContext();
    if (!context) return;
    if (document.hidden) {
      hiddenWhileRunning = context.state === "running";
      if (hiddenWhileRunning) context.suspend();
    } else if (hiddenWhileRunning) {
      context.resume();
    }
  });

  // The host calls of the Android app's Java part arrive here; this page only logs them.
  window.addEventListener("showInterstitial", () => console.log("brasslo: host call showInterstitial"));
  window.addEventListener("requestSceneEventFirebase",
                          (e) => console.log("brasslo: host call requestSceneEventFirebase " + e.detail.args[0]));

  for (const type of ["contextmenu", "dblclick", "gesturestart"]) canvas.addEventListener(type, (e) => e.preventDefault());

  function call(name) {
    if (!Module["_brasslo_" + name]) return null;
    return JSON.parse(UTF8ToString(Module["_brasslo_" + name]()));
  }
  window.brasslo = {
    tree: () => call("tree"),
    settings: () => call("settings"),
    events: () => call("events"),
    // Automation commands of the desktop's --script; resolves to "" or the error. They run a slice
    // of frames at a time between the browser's own work, never holding the page up, and the game
    // steps only through them meanwhile, so they give the desktop's results.
    run: (commands) => new Promise((resolve) => {
      const text = lengthBytesUTF8(commands) + 1, at = _malloc(text);
      stringToUTF8(commands, at, text);
      const refused = UTF8ToString(Module._brasslo_run(at));
      _free(at);
      if (refused) return resolve(refused);
      // A hidden tab has no animation frames.
      const later = (f) => (document.hidden ? setTimeout(f, 0) : requestAnimationFrame(f));
      const slice = () => {
        const done = Module._brasslo_run_on(RUN_SLICE_MS);
        if (done) resolve(UTF8ToString(done));
        else later(slice);
      };
      later(slice);
    }),
    hold: (on) => Module._brasslo_hold(on ? 1 : 0),
    // Resolves once every settings flush so far is in IndexedDB.
    settingsSaved: storage.saved,
    firstFrame: () => firstFrame,
    audioState: () => (audioContext() ? audioContext().state : "none"),
    storage: storage.usable,
    packagesLeft: packages.left,  // the data packages still on their way (null before the launch's are in)
  };

  // The offline copy (sw.js). A new build's worker, fetched during the last visit, takes over at
  // this start, before the game runs, and the page starts again under it; if another tab of the
  // game still runs the old build, it does not, and this tab plays the old build too. The worker is
  // installed once every data package is in, so that it takes the files the page has just fetched
  // from the browser's HTTP cache. The worker answers "ready" when no other tab runs the game, and
  // takes over only once this page, not started yet, says "go".
  const TAKE_OVER_WAIT_MS = 3000;
  const RELOAD_FALLBACK_MS = 5000;
  const offline = "serviceWorker" in navigator ? navigator.serviceWorker : null;
  let takeOver = Promise.resolve();
  if (offline) {
    takeOver = offline.getRegistration().then((registration) => {
      if (!registration || !registration.waiting || !offline.controller) return undefined;
      return new Promise((start) => {
        let decided = false;
        const decide = () => {
          if (decided) return false;
          decided = true;
          return true;
        };
        const channel = new MessageChannel();
        setTimeout(() => decide() && start(), TAKE_OVER_WAIT_MS);
        channel.port1.onmessage = (e) => {
          if (!decide()) return;
          if (e.data !== "ready") return start();
          offline.addEventListener("controllerchange", () => location.reload(), {once: true});
          setTimeout(() => location.reload(), RELOAD_FALLBACK_MS);
          channel.port1.postMessage("go");
        };
        registration.waiting.postMessage("take-over", [channel.port2]);
      });
    }).catch(() => {});
    offline.addEventListener("message", (e) => {
      if (!e.data || e.data.brasslo !== "offline-skipped") return;
      note("brasslo-offline-skipped", korean ? "기기에 저장 공간이 모자라 게임을 오프라인용으로 담아 두지 못했어요. 인터넷에 연결되어 있으면 그대로 즐길 수 있어요."
                                             : "There is no room on this device to keep the game for offline play. It plays on as long as you are online.");
    });
  }
  // A browser that refuses the worker (a private window, say) keeps no offline copy: the page says
  // so once, as for full storage, and the game plays online.
  const refused = (why) => {
    console.warn("brasslo: no offline copy: " + why);
    note("brasslo-offline-refused", korean ? "이 브라우저는 게임을 오프라인용으로 담아 두지 않아요. 인터넷에 연결되어 있으면 그대로 즐길 수 있어요."
                                           : "This browser does not keep the game for offline play. It plays on as long as you are online.");
  };
  // Once the game's data is in: the offline copy, and the manifest's link (the browser fetches its
  // icons as soon as it sees it, which would otherwise stand in the way of the first screens' files).
  packages.whenAllIn(() => {
    if (offline) offline.register("sw.js").catch((e) => refused(e.message));
    else if (window.isSecureContext) refused("the browser has no service workers");
    const manifest = document.createElement("link");
    manifest.rel = "manifest";
    manifest.href = "manifest.webmanifest";
    document.head.appendChild(manifest);
  });

  const script = document.createElement("script");
  script.src = "brasslo.js";
  document.body.appendChild(script);
})();
