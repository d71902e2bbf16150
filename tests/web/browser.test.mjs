// The web build in Debian's chromium, headless: the intro and its hand-over, touches (skip, the story
// door, a part dragged onto its place, two fingers), options and progress marks kept across a
// reload, the offline copy (each file fetched once, offline play, updates, full storage), the loading
// and turn-the-phone pictures, the background of a hidden tab, the sound unlock, the same picture and
// event log as the desktop host at the same moment, and scripts that run between the page's frames.
import assert from "node:assert/strict";
import {execFileSync} from "node:child_process";
import {cpSync, mkdtempSync, readFileSync, writeFileSync, rmSync} from "node:fs";
import {tmpdir} from "node:os";
import {join} from "node:path";
import {after, before, test} from "node:test";
import * as h from "./harness.mjs";
import {monkey} from "./monkey.mjs";

let browser, server, base;

before(async () => {
  assert.ok(h.SITE, "BRASSLO_WEB_SITE names the built page");
  server = await h.startServer();
  base = `http://127.0.0.1:${server.port}/`;
  browser = await h.launch();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

// Each case in its own profile: its own storage, service worker and cache.
async function game(query, options) {
  const context = await h.newProfile(browser);
  const page = await h.openGame(context, base + query, options);
  return {context, page};
}

const {SKIP, START, PART, PLACE} = h;
const {toTitle, toFirstStage, partAt, sameImage} = h;

test("the intro shows and hands over to the title, with the desktop's event log", async () => {
  const {context, page} = await game("?lang=en&seed=1&events=1&device=phone");
  const first = await h.tree(page);
  assert.equal(h.runningClass(first), "firstSplash");
  assert.deepEqual(first.frame, [1080, 1920]);
  await h.waitFor(page, (t) => h.runningClass(t) === "Splash", "the title", 60000);
  const web = await h.events(page);
  await h.closeProfile(context);

  const dir = mkdtempSync(join(tmpdir(), "brasslo-web-"));
  try {
    execFileSync(h.DESKTOP, ["--headless", "--lang", "en", "--seed", "1", "--device", "phone", "--assets", h.ASSETS,
                             "--data", dir, "--events", join(dir, "events.jsonl"), "--script", "-"],
                 {input: "wait 18\n", stdio: ["pipe", "ignore", "ignore"]});
    const desktop = readFileSync(join(dir, "events.jsonl"), "utf8").trim().split("\n").map((l) => JSON.parse(l));
    const untimed = (list) => list.filter((e) => e.t <= 17.9).map(({t, ...rest}) => JSON.stringify(rest));
    assert.deepEqual(untimed(web), untimed(desktop));
  } finally {
    rmSync(dir, {recursive: true, force: true});
  }
});

test("a touch on skip leaves the intro, and a touch gives no mouse events besides", async () => {
  const {context, page} = await game("?lang=ko&device=phone");
  await page.evaluate(() => {
    window.mouseEvents = 0;
    for (const type of ["mousedown", "mouseup", "click"])
      document.getElementById("canvas").addEventListener(type, () => ++window.mouseEvents);
  });
  const t = await toTitle(page);
  assert.equal(h.runningClass(t), "Splash");
  await h.sleep(300);
  assert.equal(await page.evaluate(() => window.mouseEvents), 0);
  await h.closeProfile(context);
});

test("in the story a touch opens the door and a dragged part is placed", async () => {
  const {context, page} = await game("?lang=en&seed=1&device=phone");
  const t = await toFirstStage(page);
  const part = partAt(t, PART);
  await h.drag(page, PART, PLACE);
  const placed = await h.waitFor(page, (t) => sameImage(t, part.image).listeners === 0, "the part placed", 5000);
  const [x, y] = h.centre(sameImage(placed, part.image));
  assert.ok(Math.hypot(x - PLACE[0], y - PLACE[1]) < 60, `placed at ${x},${y}`);
  await h.closeProfile(context);
});

test("a second finger on a held part is harmless", async () => {
  const {context, page} = await game("?lang=en&seed=1&device=phone");
  const t = await toFirstStage(page);
  const part = partAt(t, PART);
  const others = h.nodes(t).filter((n) => n.type === "Sprite" && n.listeners > 0 && n.image !== part.image);
  await h.touch(page, "touchStart", [[0, PART]]);
  await h.sleep(50);
  await h.touch(page, "touchStart", [[0, PART], [1, PART]]);
  for (let i = 1; i <= 20; ++i) {
    await h.sleep(16);
    const f0 = [PART[0] + (PLACE[0] - PART[0]) * i / 20, PART[1] + (PLACE[1] - PART[1]) * i / 20];
    await h.touch(page, "touchMove", [[0, f0], [1, [PART[0] - 10 * i, PART[1] + 20 * i]]]);
  }
  await h.touch(page, "touchEnd", [[1, [PART[0] - 200, PART[1] + 400]]]);
  await h.touch(page, "touchEnd", []);
  const after = await h.waitFor(page, (t) => sameImage(t, part.image).listeners === 0, "the part placed", 5000);
  const [x, y] = h.centre(sameImage(after, part.image));
  assert.ok(Math.hypot(x - PLACE[0], y - PLACE[1]) < 60, "the first finger placed it");
  for (const other of others) assert.deepEqual(sameImage(after, other.image).position, other.position, other.image);
  await h.closeProfile(context);
});

test("options switch sound and language, and a reload keeps both", async () => {
  const {context, page} = await game("?lang=en&seed=1&device=phone");
  assert.ok(await page.evaluate(() => window.brasslo.storage()), "storage usable");
  let t = await toFirstStage(page);
  await h.tap(page, h.centre(h.find(t, (n) => n.type === "Button" && n.image === "option.png", "the options button")));
  t = await h.waitFor(page, (t) => h.runningClass(t) === "option" && t.transition === null, "the options");
  await h.tap(page, h.centre(h.find(t, (n) => n.type === "Button" && n.image === "option/onoff_on.jpg", "sound on")));
  await h.sleep(200);
  await h.tap(page, h.centre(h.find(t, (n) => n.type === "Button" && n.tag === 1, "the Korean button")));
  // The button writes and flushes in one go: the moment the store shows the value, it is flushed.
  await page.waitForFunction(() => window.brasslo.settings().kor === true, {timeout: 5000});
  const before = await page.evaluate(() => window.brasslo.settings());
  assert.equal(before.sound, false);
  assert.equal(before.kor, true);
  await page.reload();  // at once: a finished flush must already be safe
  await h.waitFirstFrame(page);
  const kept = await page.evaluate(() => window.brasslo.settings());
  assert.equal(kept.sound, false);
  assert.equal(kept.kor, true);
  await h.closeProfile(context);
});

// The number a piece and its cell carry (their hint label).
const numberOf = (n) => Number(n.children.find((c) => c.name === "hintLabel").text);

// Picture `tag`'s mark in the chooser: its image when it shows, else null.
function pictureMark(t, tag) {
  const button = h.find(t, (n) => n.type === "Button" && n.tag === tag && h.runningClass(t) === "PuzzlePickScene",
                        "picture " + tag);
  const mark = button.children.find((c) => c.name === "pictureMark");
  return mark && mark.visible ? mark.image : null;
}

async function toChooser(page) {
  const t = await toTitle(page);
  await h.tap(page, h.centre(h.find(t, (n) => n.type === "Button" && n.image === "splash/puzzle-en.png", "the picture button")));
  return h.waitFor(page, (t) => h.runningClass(t) === "PuzzlePickScene" && t.transition === null, "the chooser");
}

test("a picture solved in the page keeps its mark over a reload", async () => {
  const {context, page} = await game("?lang=en&seed=1&device=phone");
  let t = await toChooser(page);
  assert.equal(pictureMark(t, 1), null);
  await h.tap(page, h.centre(h.find(t, (n) => n.type === "Button" && n.tag === 1, "picture 1")));
  t = await h.waitFor(page, (t) => h.runningClass(t) === "PuzzleScene" && t.transition === null, "picture 1");
  // Every piece onto the cell with its number, the top-most first, through the automation driver.
  const layer = t.scenes[t.scenes.length - 1].children[0];
  const board = h.find(t, (n) => n.children.some((c) => c.image === "none.png"), "the board");
  const cells = new Map(board.children.filter((c) => c.image === "none.png").map((c) => [numberOf(c), h.centre(c)]));
  const pieces = layer.children.filter((n) => n.image === "puzzle/1.png" && n.listeners > 0).reverse();
  assert.equal(pieces.length, 9, "Easy cuts three by three");
  const drags = pieces.map((p) => `drag ${p.position.join(" ")} ${cells.get(numberOf(p)).join(" ")} 0.1\nframes 1`);
  assert.equal(await h.run(page, drags.join("\n") + "\nwait 1.3"), "");
  await page.waitForFunction(() => window.brasslo.settings().donePictureEasy === 1, {timeout: 5000});
  await h.tap(page, h.centre(h.find(await h.tree(page), (n) => n.image === "left_arrow.png", "the left arrow")));
  t = await h.waitFor(page, (t) => h.runningClass(t) === "PuzzlePickScene" && t.transition === null, "the chooser again");
  assert.equal(pictureMark(t, 1), "puzzle/mark_1.png");

  await page.reload();
  await h.waitFirstFrame(page);
  t = await toChooser(page);
  assert.equal(pictureMark(t, 1), "puzzle/mark_1.png", "kept over the reload");
  assert.equal(pictureMark(t, 2), null);
  await h.closeProfile(context);
});

// The served path of a worker file's name.
const served = (name) => (name === "./" ? "/index.html" : "/" + name);
const fetched = (log, path) => log.filter((e) => e.path === path && e.status === 200).length;

// A case with its own server (and so its own log) and profile, both ended however the case ends.
async function withOwnServer(site, body) {
  const own = await h.startServer(0, site);
  let context;
  try {
    context = await h.newProfile(browser);
    await body(own, context);
  } finally {
    if (context) await h.closeProfile(context);
    await own.stop();
  }
}

test("a first visit fetches each file once, compressed, the offline copy included; then it plays offline", async () => {
  await withOwnServer(h.SITE, async (own, context) => {
    const page = await h.openGame(context, `http://127.0.0.1:${own.port}/?lang=en&device=phone`);
    await h.waitOffline(page);
    const files = h.workerFiles();
    for (const name of Object.keys(files)) {
      assert.equal(fetched(own.log, served(name)), 1, name + " fetched once: " + JSON.stringify(own.log));
    }
    for (const name of ["brasslo.wasm", "brasslo.js", "./"]) {
      assert.equal(own.log.find((e) => e.path === served(name) && e.status === 200).encoding, "br", name);
    }
    assert.equal(fetched(own.log, "/sw.js"), 1);
    await own.stop();
    await page.reload();
    await h.waitFirstFrame(page);
    const t = await h.tree(page);
    assert.equal(h.runningClass(t), "firstSplash");
    await page.waitForFunction(() => window.brasslo.packagesLeft() === 0, {timeout: 30000});
    assert.ok(!page.consoleLines.some((l) => l.startsWith("pageerror") || /not loaded/.test(l)), page.consoleLines.join("\n"));
  });
});

// A line that says a file is missing or a package was refused.
const MISSING = /not loaded|cannot load/;

// The first stage's files held back (its pictures) and refused (its English words): the start button
// leads to the loading picture, which shows the waiting for the network, and the stage follows when
// they come; nothing is logged as missing meanwhile.
test("a scene whose files are held back waits behind the loading picture, then starts", async () => {
  const faulty = await h.startFaultyServer();
  faulty.fault(/^\/packages\/stage1\./, "hold");
  faulty.fault(/^\/packages\/stage1-en\./, "fail");
  let context;
  try {
    context = await h.newProfile(browser);
    const page = await h.openGame(context, `http://127.0.0.1:${faulty.port}/?lang=en&seed=1&device=phone`);
    await toTitle(page);
    await h.tap(page, START);
    let t = await h.waitFor(page, (t) => h.runningClass(t) === "loadingPicture" && t.transition === null, "the loading picture");
    h.find(t, (n) => n.type === "Sprite" && n.image === "splash/face.png", "the hero");
    t = await h.waitFor(page, (t) => h.find(t, (n) => n.name === "no signal", "the signal").visible, "the no-signal sign", 10000);
    const progress = h.find(t, (n) => n.name === "progress", "the bar").scale[0];
    assert.ok(progress >= 0 && progress < 1, "progress " + progress);
    await h.sleep(1000);
    assert.equal(h.runningClass(await h.tree(page)), "loadingPicture");
    faulty.release();
    t = await h.waitFor(page, (t) => h.runningClass(t) === "firstPuzzle" && t.transition === null, "stage one", 30000);
    h.find(t, (n) => n.type === "Sprite" && n.image === "p1/robot.png" && n.box[2] > 0, "the robot's outline");
    assert.ok(!page.consoleLines.some((l) => MISSING.test(l) && !/package stage1-en/.test(l)), page.consoleLines.join("\n"));
  } finally {
    if (context) await h.closeProfile(context);
    await faulty.stop();
  }
});

// The title's shared package held back: the intro starts without its sounds, only the intro's and
// the title's packages are asked for meanwhile, a skip waits behind the loading picture for the
// title alone, and the rest follow once it is in.
test("after the first frame the intro's sounds and the title's files come first, alone on the link", async () => {
  const faulty = await h.startFaultyServer();
  faulty.fault(/^\/packages\/title\./, "hold");
  let context;
  try {
    context = await h.newProfile(browser);
    const page = await h.openGame(context, `http://127.0.0.1:${faulty.port}/?lang=en&seed=1&device=phone`);
    const table = JSON.parse(readFileSync(join(h.SITE, "packages.json"), "utf8")).packages;
    const ours = table.filter((e) => e.language === "" || e.language === "en");
    const firstNames = ours.filter((e) => ["intro", "title", "intro2"].includes(e.group)).map((e) => e.name);
    const launchNames = ours.filter((e) => e.group === "launch").map((e) => e.name);
    const nameOf = (path) => path.replace(/^\/packages\/(.*)\.[0-9a-f]{12}\.bin$/, "$1");
    const asked = (name) => faulty.count({test: (path) => nameOf(path) === name}) > 0;
    const others = (path) => path.startsWith("/packages/") && ![...firstNames, ...launchNames].includes(nameOf(path));
    for (const end = Date.now() + 30000; !firstNames.every(asked) && Date.now() < end;) await h.sleep(100);
    assert.deepEqual(firstNames.filter((n) => !asked(n)), [], "the intro's and the title's packages asked for");
    assert.equal(h.runningClass(await h.tree(page)), "firstSplash", "the intro plays without them");
    await h.sleep(1000);
    assert.equal(faulty.count({test: others}), 0, "nothing else while they come");
    await h.tap(page, SKIP);
    await h.waitFor(page, (t) => h.runningClass(t) === "loadingPicture", "the loading picture");
    faulty.release();
    await h.waitFor(page, (t) => h.runningClass(t) === "Splash" && t.transition === null, "the title", 30000);
    await page.waitForFunction(() => window.brasslo.packagesLeft() === 0, {timeout: 60000});
    assert.ok(faulty.count({test: others}) > 0);
    // A hold longer than the stall limit is retried: the title's package alone may say so.
    assert.ok(!page.consoleLines.some((l) => MISSING.test(l) && !/package title not/.test(l)), page.consoleLines.join("\n"));
  } finally {
    if (context) await h.closeProfile(context);
    await faulty.stop();
  }
});

// Each package that comes wrong once is fetched again and only the right one is written: the files
// in the page's file system are those of the build.
test("a failed, a truncated and a damaged package are tried again and never used", async () => {
  // The first package of each of these groups, by its name in the table.
  const table = JSON.parse(readFileSync(join(h.SITE, "packages.json"), "utf8")).packages;
  const cases = [["common", "fail"], ["stage1", "truncate"], ["options", "corrupt"]]
    .map(([group, kind]) => [table.find((e) => e.group === group).name, kind]);
  const faulty = await h.startFaultyServer();
  for (const [name, kind] of cases) faulty.fault(new RegExp(`^/packages/${name}\\.`), kind, 1);
  let context;
  try {
    context = await h.newProfile(browser);
    const page = await h.openGame(context, `http://127.0.0.1:${faulty.port}/?lang=en&seed=1&device=phone`,
                                  {noWorker: true});
    await page.waitForFunction(() => window.brasslo.packagesLeft() === 0, {timeout: 60000});
    for (const [name, kind] of cases) {
      assert.equal(faulty.count(new RegExp(`^/packages/${name}\\.`)), 2, name + " fetched twice");
      assert.ok(page.consoleLines.some((l) => l.includes(`package ${name} not loaded`)), `${name} (${kind}) refused`);
      const entry = table.find((e) => e.name === name);
      const packed = readFileSync(join(h.SITE, entry.file));
      for (const file of entry.files) {
        const written = await page.evaluate((path) => Array.from(FS.readFile(path)), file.path);
        assert.ok(packed.subarray(file.offset, file.offset + file.size).equals(Buffer.from(written)), file.path);
      }
    }
    await toFirstStage(page);
    assert.ok(!page.consoleLines.some((l) => /image file|audio:/.test(l)), page.consoleLines.join("\n"));
  } finally {
    if (context) await h.closeProfile(context);
    await faulty.stop();
  }
});

// A copy of the built site, then rebuilt with one changed file.
test("an update fetches only the changed file and takes over at the next start", async () => {
  const dir = mkdtempSync(join(tmpdir(), "brasslo-update-"));
  const site = join(dir, "site");
  try {
    cpSync(h.SITE, site, {recursive: true, preserveTimestamps: true});  // its compressed copies stay newer
    await withOwnServer(site, async (own, context) => {
      const page = await h.openGame(context, `http://127.0.0.1:${own.port}/?lang=en&device=phone`);
      await h.waitOffline(page);
      h.remakeSite(site, (shell) => writeFileSync(join(shell, "page.js"),
                                                  readFileSync(join(shell, "page.js"), "utf8") + "\nwindow.brassloUpdated = true;\n"));
      own.log.length = 0;

      // While the old build plays, the new worker fetches what changed, and waits.
      await page.evaluate(async () => (await navigator.serviceWorker.getRegistration()).update());
      await page.waitForFunction(async () => (await navigator.serviceWorker.getRegistration()).waiting !== null, {timeout: 30000});
      assert.equal(await page.evaluate(() => window.brassloUpdated), undefined, "the old build plays on");
      assert.deepEqual(own.log.filter((e) => e.status === 200).map((e) => e.path).sort(), ["/page.js", "/sw.js"]);

      // Not while another tab of the game plays the old build.
      const other = await h.openGame(context, `http://127.0.0.1:${own.port}/?lang=en&device=phone`);
      await page.bringToFront();  // a hidden tab has no animation frames to wait with
      await page.reload();
      await h.waitFirstFrame(page);
      assert.equal(await page.evaluate(() => window.brassloUpdated), undefined, "another tab keeps the old build");
      await other.close();

      // The next start runs the new build, from the offline copy.
      await page.reload();
      await page.waitForFunction(() => window.brassloUpdated === true, {timeout: 30000});
      await h.waitFirstFrame(page);
      assert.deepEqual(own.log.filter((e) => e.status === 200).map((e) => e.path).sort(), ["/page.js", "/sw.js"]);
    });
  } finally {
    rmSync(dir, {recursive: true, force: true});
  }
});

test("full storage: no offline copy, the game plays online, the page says so once, no file fetched again", async () => {
  await withOwnServer(h.SITE, async (own, context) => {
    const origin = `http://127.0.0.1:${own.port}`;
    const page = await context.newPage();
    const cdp = await page.target().createCDPSession();
    await cdp.send("Storage.overrideQuotaForOrigin", {origin, quotaSize: 1000000});
    await page.setViewport({width: 540, height: 960, deviceScaleFactor: 2, hasTouch: true, isMobile: true});
    await page.goto(origin + "/?lang=en&device=phone");
    await h.waitFirstFrame(page);
    await page.waitForSelector("#note:not([hidden])", {timeout: 30000});
    assert.match(await page.$eval("#note", (n) => n.textContent), /offline/);
    await page.evaluate(() => navigator.serviceWorker.ready);
    own.log.length = 0;
    await page.reload();
    await h.waitFirstFrame(page);
    await h.sleep(2000);
    assert.equal(await page.$eval("#note", (n) => n.hidden), true, "said once");
    for (const name of Object.keys(h.workerFiles())) {
      // A revalidation (304) sends no body: the browser's own look at the icons, once the worker is
      // registered, may make one.
      assert.ok(fetched(own.log, served(name)) <= 1, name + " fetched once: " + JSON.stringify(own.log));
    }
  });
});

test("a refused service worker: the game plays online and the page says once that it is not kept offline", async () => {
  const context = await h.newProfile(browser);
  const page = await context.newPage();
  const lines = [];
  page.on("console", (m) => lines.push(m.text()));
  // As a private window's browser does.
  await page.evaluateOnNewDocument(() => {
    ServiceWorkerContainer.prototype.register = () =>
      Promise.reject(new DOMException("Service workers are not allowed here", "SecurityError"));
  });
  await page.setViewport({width: 540, height: 960, deviceScaleFactor: 2, hasTouch: true, isMobile: true});
  const refusals = () => lines.filter((l) => l.includes("no offline copy: Service workers are not allowed here")).length;
  for (const visit of [1, 2]) {
    if (visit === 1) await page.goto(base + "?lang=en&device=phone");
    else await page.reload();
    await h.waitFirstFrame(page);
    await page.waitForFunction(() => window.brasslo.packagesLeft() === 0, {timeout: 60000});
    for (const end = Date.now() + 30000; refusals() < visit && Date.now() < end;) await h.sleep(50);
    assert.equal(refusals(), visit, lines.join("\n"));
    const note = await page.$eval("#note", (n) => ({hidden: n.hidden, text: n.textContent}));
    if (visit === 1) assert.match(note.text, /not keep the game for offline play/);
    assert.equal(note.hidden, visit !== 1, visit === 1 ? "said" : "said once");
  }
  assert.equal(await page.evaluate(() => navigator.serviceWorker.getRegistration()), undefined);
  page.cdp = await page.target().createCDPSession();
  await toTitle(page);
  await h.closeProfile(context);
});

test("the loading picture paints before any code arrives, and the first frame replaces it", async () => {
  const context = await h.newProfile(browser);
  const page = await context.newPage();
  await page.setRequestInterception(true);
  let release;
  const held = new Promise((resolve) => (release = resolve));
  page.on("request", (r) => (/brasslo\.(js|wasm)$/.test(new URL(r.url()).pathname) ? held.then(() => r.continue()) : r.continue()));
  await page.setViewport({width: 390, height: 844, deviceScaleFactor: 1, hasTouch: true, isMobile: true});
  await page.goto(base + "?lang=en", {waitUntil: "domcontentloaded"});
  await page.waitForFunction(() => performance.getEntriesByName("first-contentful-paint").length > 0, {timeout: 10000});
  const box = await page.$eval("#loading img", (e) => e.getBoundingClientRect().toJSON());
  assert.ok(box.width > 100 && box.height > 100, "the hero's head is drawn: " + JSON.stringify(box));
  release();
  await h.waitFirstFrame(page);
  assert.equal(await page.$("#loading"), null);
  await page.close();  // its intercepted requests end with it, before the profile goes
  await h.closeProfile(context);
});

test("a phone held sideways shows the turn-the-phone picture and the game waits; turned back, it plays on", async () => {
  const {context, page} = await game("?lang=en&events=1&device=phone", {width: 390, height: 844, scale: 3});
  const turnShown = () => page.$eval("#turn", (e) => getComputedStyle(e).display !== "none");
  assert.equal(await turnShown(), false);
  await page.setViewport({width: 844, height: 390, deviceScaleFactor: 3, hasTouch: true, isMobile: true});
  await page.waitForFunction(() => getComputedStyle(document.getElementById("turn")).display !== "none", {timeout: 5000});
  await h.sleep(300);
  const sideways = await h.events(page);
  assert.ok(sideways.some((e) => e.kind === "director" && e.op === "stopAnimation"), "the game waits");
  await page.setViewport({width: 390, height: 844, deviceScaleFactor: 3, hasTouch: true, isMobile: true});
  await page.waitForFunction(() => getComputedStyle(document.getElementById("turn")).display === "none", {timeout: 5000});
  await h.sleep(300);
  const back = (await h.events(page)).slice(sideways.length);
  assert.ok(back.some((e) => e.kind === "director" && e.op === "startAnimation"), "and plays on");
  const t = await toTitle(page);
  assert.equal(h.runningClass(t), "Splash");
  await h.closeProfile(context);
});

test("a hidden tab is the background: music paused, sound asleep, and back again", async () => {
  const {context, page} = await game("?lang=en&events=1&device=phone");
  await toTitle(page);
  await page.waitForFunction(() => window.brasslo.audioState() === "running", {timeout: 10000});
  const other = await context.newPage();
  await other.bringToFront();
  await page.waitForFunction(() => document.hidden && window.brasslo.audioState() === "suspended", {timeout: 5000});
  const hidden = await h.events(page);
  assert.ok(hidden.some((e) => e.kind === "audio" && e.op === "pauseMusic"));
  assert.ok(hidden.some((e) => e.kind === "director" && e.op === "stopAnimation"));
  await page.bringToFront();
  await page.waitForFunction(() => !document.hidden && window.brasslo.audioState() === "running", {timeout: 5000});
  const shown = (await h.events(page)).slice(hidden.length);
  assert.ok(shown.some((e) => e.kind === "audio" && e.op === "resumeMusic"));
  assert.ok(shown.some((e) => e.kind === "director" && e.op === "startAnimation"));
  await h.closeProfile(context);
});

test("sound locked by the browser starts on the first touch", async () => {
  const {context, page} = await game("?lang=en&device=phone");
  // Headless chromium under automation starts audio without a gesture, so the lock is made here.
  await page.evaluate(() => Module.SDL2.audioContext.suspend());
  assert.equal(await page.evaluate(() => window.brasslo.audioState()), "suspended");
  await h.tap(page, [540, 1500]);
  await page.waitForFunction(() => window.brasslo.audioState() === "running", {timeout: 5000});
  await h.closeProfile(context);
});

// Software WebGL and SDL's software renderer differ in edge antialiasing and texture filtering, so
// a few pixels along edges may differ a lot and the rest a little: at most 2% of the pixels may
// differ by more than 48 in a channel, and the mean difference must stay under 3.
test("the page shows the desktop's picture of the same moment", async () => {
  const {context, page} = await game("?lang=en&seed=4&device=phone");
  await page.evaluate(() => window.brasslo.hold(true));
  const start = Math.round((await h.tree(page)).time * 60);
  const target = 600;  // 10 s into the intro: the monster, the Earth, stars and the skip button
  assert.equal(await h.run(page, `frames ${target - start}`), "");
  const web = await page.screenshot({type: "png"});
  await h.closeProfile(context);

  const dir = mkdtempSync(join(tmpdir(), "brasslo-shot-"));
  try {
    execFileSync(h.DESKTOP, ["--headless", "--lang", "en", "--seed", "4", "--device", "phone", "--assets", h.ASSETS,
                             "--data", dir, "--script", "-"],
                 {input: `frames ${target}\nshot ${join(dir, "desktop.png")}\n`, stdio: ["pipe", "ignore", "ignore"]});
    const desktop = readFileSync(join(dir, "desktop.png"));
    writeFileSync(join(dir, "web.png"), web);
    const [x, y] = [await h.pngPixels(browser, web), await h.pngPixels(browser, desktop)];
    const result = {};
    if (x.w !== y.w || x.h !== y.h) {
      result.size = [x.w, x.h, y.w, y.h];
    } else {
      let far = 0, sum = 0;
      for (let i = 0; i < x.px.length; i += 4) {
        let worst = 0;
        for (let c = 0; c < 3; ++c) {
          const d = Math.abs(x.px[i + c] - y.px[i + c]);
          sum += d;
          worst = Math.max(worst, d);
        }
        if (worst > 48) ++far;
      }
      const n = x.px.length / 4;
      Object.assign(result, {far: far / n, mean: sum / (3 * n)});
    }
    assert.equal(result.size, undefined, "same size: " + result.size);
    assert.ok(result.far <= 0.02 && result.mean < 3, JSON.stringify(result));
  } finally {
    rmSync(dir, {recursive: true, force: true});
  }
});

// A script runs a slice of frames in each animation frame: the page goes on drawing and running its
// timers meanwhile, the game steps only through the script (exactly its frames), and a second
// script is refused while the first runs.
test("a scripted run never holds the page up and steps the game by its frames alone", async () => {
  const {context, page} = await game("?lang=en&seed=4&device=phone");
  const result = await page.evaluate(async () => {
    const start = window.brasslo.tree().time;
    let last = performance.now(), longest = 0, painted = 0, done = false;
    const timer = setInterval(() => {
      const now = performance.now();
      longest = Math.max(longest, now - last);
      last = now;
    }, 5);
    const paint = () => {
      ++painted;
      if (!done) requestAnimationFrame(paint);
    };
    requestAnimationFrame(paint);
    const running = window.brasslo.run("wait 600");
    const second = await window.brasslo.run("wait 1");
    const error = await running;
    done = true;
    const frames = Math.round((window.brasslo.tree().time - start) * 60);
    await new Promise((resolve) => setTimeout(resolve, 50));  // a tick after the last slice
    clearInterval(timer);
    return {error, second, frames, longest, painted};
  });
  assert.equal(result.error, "");
  assert.equal(result.second, "a script is already running");
  assert.equal(result.frames, 36000);
  // At once, its 36000 frames would hold the page for a few hundred milliseconds, paced for ten minutes.
  assert.ok(result.painted >= 3, `the page drew ${result.painted} frames during the script`);
  assert.ok(result.longest < 1000, `the page was held up for ${result.longest.toFixed(0)} ms`);
  await h.closeProfile(context);
});

test("bad query options are logged and the game starts with the defaults", async () => {
  const {context, page} = await game("?lang=fr&device=huge&seed=-3&events=1");
  const lines = page.consoleLines.filter((l) => l.startsWith("brasslo: "));
  for (const key of ["lang", "device", "seed"]) assert.ok(lines.some((l) => l.startsWith("brasslo: " + key + " wants")), key);
  const t = await h.tree(page);
  assert.equal(h.runningClass(t), "firstSplash");
  assert.deepEqual(t.frame, [1080, 1920], "the portrait page's own frame");
  await h.closeProfile(context);
});

test("refused storage: the game plays on with settings in memory and says so once", async () => {
  const context = await h.newProfile(browser);
  const page = await context.newPage();
  const lines = [];
  page.on("console", (m) => lines.push(m.text()));
  await page.evaluateOnNewDocument(() => {
    delete window.indexedDB;
    Object.defineProperty(window, "indexedDB", {value: undefined});
  });
  await page.setViewport({width: 540, height: 960, deviceScaleFactor: 2, hasTouch: true, isMobile: true});
  await page.goto(base + "?lang=en&device=phone");
  await h.waitFirstFrame(page);
  page.cdp = await page.target().createCDPSession();
  assert.equal(await page.evaluate(() => window.brasslo.storage()), false);
  await toTitle(page);
  assert.equal((await page.evaluate(() => window.brasslo.settings())).firstStart, true, "the defaults, in memory");
  assert.equal(lines.filter((l) => l.includes("storage cannot be used")).length, 1, lines.join("\n"));
  await h.closeProfile(context);
});

test("without WebGL the page says so instead of showing a blank canvas", async () => {
  const context = await h.newProfile(browser);
  const page = await context.newPage();
  await page.evaluateOnNewDocument(() => {
    const plain = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
      return /webgl/.test(kind) ? null : plain.call(this, kind, ...rest);
    };
  });
  await page.goto(base);
  // The page asks for its context once the browser's graphics are ready, a moment after the load.
  await page.waitForSelector("#message:not([hidden])", {timeout: 10000});
  const shown = await page.$eval("#message", (m) => ({hidden: m.hidden, text: m.textContent}));
  assert.equal(shown.hidden, false);
  assert.match(shown.text, /WebGL/);
  assert.equal(await page.$eval("#canvas", (c) => c.hidden), true);
  await h.closeProfile(context);
});

test("the game starts without the graphics warm-up: no OffscreenCanvas, or a worker that never answers", async () => {
  for (const [what, stub] of [
    ["no OffscreenCanvas", () => delete window.OffscreenCanvas],
    ["a silent worker", () => (window.Worker = function () { return {terminate() {}}; })],
  ]) {
    const context = await h.newProfile(browser);
    const page = await context.newPage();
    await page.evaluateOnNewDocument(stub);
    await page.goto(base + "?lang=en");
    await h.waitFirstFrame(page);
    assert.equal(h.runningClass(await h.tree(page)), "firstSplash", what);
    await h.closeProfile(context);
  }
});

test("a computer's window turned landscape refits the canvas, keeps the frame and its touches", async () => {
  const {context, page} = await game("?lang=en", {width: 540, height: 960, scale: 1, touch: false});
  assert.deepEqual((await h.tree(page)).frame, [540, 960], "a portrait page is the frame");
  await page.setViewport({width: 1280, height: 720, deviceScaleFactor: 1, hasTouch: false, isMobile: false});
  assert.equal(await page.$eval("#turn", (e) => getComputedStyle(e).display), "none", "no turn-the-phone picture");
  await page.waitForFunction(() => {
    const c = document.getElementById("canvas");
    return c.width === 1280 && c.height === 720;
  }, {timeout: 5000});
  assert.deepEqual((await h.tree(page)).frame, [540, 960], "the frame chosen at launch stays");
  const t = await toTitle(page);  // the skip button, found through the letterbox
  assert.equal(h.runningClass(t), "Splash");
  await h.closeProfile(context);
});

// A page of the game's origin that is not the game, to hold or prepare its database as another tab would.
async function otherTab(context) {
  const page = await context.newPage();
  await page.goto(base + "manifest.webmanifest");
  return page;
}

// The settings database held open at an older version in another tab, or stored at a newer version:
// the game starts at once (within a second of an unhindered start) with its settings in memory,
// and says why in one line.
test("a settings database held or newer elsewhere: the game starts at once, in memory, and says why", async () => {
  const free = await game("?lang=en&device=phone");
  const unhindered = await free.page.evaluate(() => window.brasslo.firstFrame());
  await h.closeProfile(free.context);
  for (const [what, prepare, reason] of [
    ["held open in another tab", (v) => new Promise((resolve) => {
      const request = indexedDB.open("/data", 1);
      request.onsuccess = () => {
        window.held = request.result;
        window.held.onversionchange = () => (window.askedToLetGo = true);
        resolve();
      };
    }), /holds the settings database open.*asked to let it go/],
    ["stored at a newer version", () => new Promise((resolve) => {
      const request = indexedDB.open("/data", 99);
      request.onsuccess = () => {
        request.result.close();
        resolve();
      };
    }), /VersionError/],
  ]) {
    const context = await h.newProfile(browser);
    const holder = await otherTab(context);
    await holder.evaluate(prepare);
    const page = await h.openGame(context, base + "?lang=en&device=phone");
    const started = await page.evaluate(() => window.brasslo.firstFrame());
    assert.ok(started < unhindered + 1000, `${what}: first frame at ${started} ms, ${unhindered} ms unhindered`);
    assert.equal(await page.evaluate(() => window.brasslo.storage()), false, what);
    const lines = page.consoleLines.filter((l) => l.includes("storage cannot be used"));
    assert.equal(lines.length, 1, what + ": " + page.consoleLines.join("\n"));
    assert.match(lines[0], reason, what);
    assert.doesNotMatch(lines[0], /undefined/, what);
    if (what.startsWith("held")) assert.equal(await holder.evaluate(() => window.askedToLetGo), true, "the holder was asked");
    await toTitle(page);  // and plays
    await h.closeProfile(context);
  }
});

// A tab of the game that holds the database lets it go when another asks for it, and plays on.
test("a game tab lets the settings database go when another tab asks for it", async () => {
  const {context, page} = await game("?lang=en&device=phone");
  assert.equal(await page.evaluate(() => window.brasslo.storage()), true);
  const asker = await otherTab(context);
  const opened = await asker.evaluate(() => new Promise((resolve) => {
    const request = indexedDB.open("/data", 99);
    request.onsuccess = () => resolve("opened");
    request.onblocked = () => resolve("blocked");
    request.onerror = () => resolve("error");
  }));
  assert.equal(opened, "opened");
  // Console lines reach the test a moment after they are written.
  for (let i = 0; i < 50 && !page.consoleLines.some((l) => l.includes("another tab asked for")); ++i) await h.sleep(100);
  assert.ok(page.consoleLines.some((l) => l.includes("another tab asked for the browser's storage")), page.consoleLines.join("\n"));
  await page.bringToFront();
  assert.equal(h.runningClass(await toTitle(page)), "Splash");
  await h.closeProfile(context);
});

// The journal a copy left behind is checked before it replaces anything: a damaged one is logged
// and ignored (the stored settings stay), a whole one is put back.
test("the settings journal is put back only when whole", async () => {
  const {context, page} = await game("?lang=en&device=phone");
  await page.waitForFunction(() => window.brasslo.settings().firstStart === true, {timeout: 30000});
  await page.evaluate(() => window.brasslo.settingsSaved());
  const stored = await page.evaluate(() => window.brasslo.settings());
  const whole = JSON.stringify({...stored, puzzleDifficulty: 2});
  for (const [what, journal, expected, line] of [
    ["garbage files", JSON.stringify({"settings.json": "\u0000{garbage", "settings.json.bak": "{"}), stored, /settings.json is not/],
    ["not JSON", "{\"settings.json\": ", stored, /not valid JSON/],
    ["an array", "[]", stored, /not a JSON object/],
    ["a string value", JSON.stringify({"settings.json": "{\"kor\": \"yes\"}"}), stored, /not a valid settings file/],
    ["another file", JSON.stringify({"settings.json": whole, "../x": "{}"}), stored, /unknown file/],
    ["whole", JSON.stringify({"settings.json": whole, "settings.json.bak": whole}), JSON.parse(whole), null],
  ]) {
    await page.evaluate((j) => localStorage.setItem("brasslo-settings-journal", j), journal);
    page.consoleLines.length = 0;
    await page.reload();
    await h.waitFirstFrame(page);
    assert.deepEqual(await page.evaluate(() => window.brasslo.settings()), expected, what);
    const damaged = page.consoleLines.filter((l) => l.includes("journal is damaged"));
    if (line) assert.match(damaged.join("\n"), line, what);
    else assert.equal(damaged.length, 0, what);
    await page.evaluate(() => window.brasslo.settingsSaved());
  }
  await h.closeProfile(context);
});

// Two tabs of the game: one switches the sound off while the other starts a stage (which writes the
// stage count): neither undoes the other's change.
test("two tabs of the game keep each other's settings", async () => {
  const context = await h.newProfile(browser);
  const a = await h.openGame(context, base + "?lang=en&seed=1&device=phone");
  await a.waitForFunction(() => window.brasslo.settings().firstStart === true, {timeout: 30000});
  await a.evaluate(() => window.brasslo.settingsSaved());
  const b = await h.openGame(context, base + "?lang=en&seed=1&device=phone");
  await a.bringToFront();
  let t = await toFirstStage(a);
  await h.tap(a, h.centre(h.find(t, (n) => n.type === "Button" && n.image === "option.png", "the options button")));
  t = await h.waitFor(a, (t) => h.runningClass(t) === "option" && t.transition === null, "the options");
  await h.tap(a, h.centre(h.find(t, (n) => n.type === "Button" && n.image === "option/onoff_on.jpg", "sound on")));
  await a.waitForFunction(() => window.brasslo.settings().sound === false, {timeout: 5000});
  await a.evaluate(() => window.brasslo.settingsSaved());
  await b.bringToFront();
  await toTitle(b);
  await h.tap(b, START);
  await h.waitFor(b, (t) => h.runningClass(t) === "firstPuzzle", "stage one");
  await b.waitForFunction(() => window.brasslo.settings().gameCount >= 2, {timeout: 5000});
  await b.evaluate(() => window.brasslo.settingsSaved());
  const count = (await b.evaluate(() => window.brasslo.settings())).gameCount;
  const c = await h.openGame(context, base + "?lang=en&device=phone");
  const kept = await c.evaluate(() => window.brasslo.settings());
  assert.equal(kept.sound, false, "the first tab's sound switch");
  assert.equal(kept.gameCount, count, "the second tab's stage count");
  for (const page of [a, b, c]) assert.ok(!page.consoleLines.some((l) => l.startsWith("pageerror")), page.consoleLines.join("\n"));
  await h.closeProfile(context);
});

// A computer's landscape window shows the portrait frame with bars beside it: the intro's monster and
// Earth, which reach past the frame 5 s in, are cut at its edges and the bars stay black.
test("a landscape window shows nothing of the game over the bars beside the frame", async () => {
  const {context, page} = await game("?lang=en&seed=1", {width: 1024, height: 730, scale: 1, touch: false});
  await page.evaluate(() => window.brasslo.hold(true));
  const start = Math.round((await h.tree(page)).time * 60);
  assert.equal(await h.run(page, `frames ${300 - start}`), "");
  const [fw, fh] = (await h.tree(page)).frame;
  const shot = await h.pngPixels(browser, await page.screenshot({type: "png"}));
  await h.closeProfile(context);
  assert.deepEqual([shot.w, shot.h, fh], [1024, 730, 730]);
  const left = Math.floor((shot.w - fw) / 2), right = left + fw;
  const lit = (x0, x1) => {
    let count = 0;
    for (let y = 0; y < shot.h; ++y)
      for (let x = x0; x < x1; ++x) {
        const i = (y * shot.w + x) * 4;
        if (Math.max(shot.px[i], shot.px[i + 1], shot.px[i + 2]) > 8) ++count;
      }
    return count;
  };
  assert.equal(lit(0, left - 1), 0, "left bar");
  assert.equal(lit(right + 1, shot.w), 0, "right bar");
  assert.ok(lit(left + 1, right - 1) > fw * fh / 2, "the frame is drawn");
});

test("a short page monkey: touches, background, reloads and killed tabs mid-write; no page error, the settings kept", async () => {
  const counts = await monkey(browser, base + "?lang=en&seed=3&device=phone", {ms: 40000, seed: 3});
  assert.ok(counts.touches + counts.drags > 20 && counts.reloads + counts.kills > 0, JSON.stringify(counts));
});
