// Figures of the web build in headless chromium (software WebGL) on loopback; reports, never fails
// on a number. BRASSLO_WEB_SITE=build/web/site node tests/web/measure.mjs
//  - transfer: each file raw and as the build's compressed copies that the server sends;
//  - first frame: navigation start to the intro's first frame, first visit and with the offline copy,
//    in a browser just started; and a first visit in a browser that has been running a while (a
//    phone's browser is: a just-started one is still setting up its graphics process meanwhile);
//  - frames per second (requestAnimationFrame count over 5 s) on the heaviest story frame (stage one
//    complete, its pop-up up) and on a 40-piece board, at 540 x 960 and 1080 x 1920;
//  - memory: the wasm heap and the page's JavaScript heap after the whole story (BRASSLO_GAME_TABLES,
//    the build's game tables, write out the story's drags).
// BRASSLO_MEASURE=fps measures the frames per second alone, BRASSLO_MEASURE=memory the memory alone.
// BRASSLO_MEASURE=visit measures a phone's first visit over slow 4G and 4G instead (phoneVisits,
// BRASSLO_VISIT_RUNS runs each, 3 by default): the loading picture, the first frame, the title, the
// bytes on the link, the largest file, a second visit and an update of one picture.
// BRASSLO_MEASURE=longtasks walks title -> chooser -> five Hard boards and back to each in a phone's page
// (the CPU 4x slower) by touches, its packages all in, and reports the long tasks (over 50 ms) the
// browser saw from the title on: the longest, and how many took over 100 and 50 ms (a scene's build
// shows as one); BRASSLO_LONGTASK_RUNS runs (3 by default), BRASSLO_COMPARE_SITE as below.
// BRASSLO_FIRST_FRAME_RUNS=N measures only the two first-visit rows, N times each, with medians and
// ranges; BRASSLO_COMPARE_SITE=DIR[,DIR...] takes other builds' sites in turn with this one, run for
// run, so that all see the same machine.
import {execFileSync} from "node:child_process";
import {createHash} from "node:crypto";
import {cpSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync} from "node:fs";
import {tmpdir} from "node:os";
import {join} from "node:path";
import {gzipSync} from "node:zlib";
import * as h from "./harness.mjs";
import {startLink} from "./link.mjs";
import {serve} from "./server.mjs";

const report = (line) => console.log(line);

// The site's files, in its folders too (the data packages), without the compressed copies.
function siteFiles(dir = h.SITE, prefix = "") {
  const out = [];
  for (const name of readdirSync(dir).sort()) {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) out.push(...siteFiles(path, prefix + name + "/"));
    else if (!/\.(br|gz)$/.test(name)) out.push(prefix + name);
  }
  return out;
}

function transfer() {
  let raw = 0, gz = 0, br = 0;
  const wire = (path) => (existsSync(path) ? statSync(path).size : null);
  report("transfer (bytes: raw, the build's gzip and brotli copies):");
  for (const name of siteFiles()) {
    const path = join(h.SITE, name);
    const size = statSync(path).size, g = wire(path + ".gz") ?? size, b = wire(path + ".br") ?? size;
    raw += size;
    gz += g;
    br += b;
    report(`  ${name.padEnd(36)} ${String(size).padStart(9)} ${String(g).padStart(9)} ${String(b).padStart(9)}`);
  }
  report(`  ${"total".padEnd(36)} ${String(raw).padStart(9)} ${String(gz).padStart(9)} ${String(br).padStart(9)} (${(br / 1e6).toFixed(2)} MB brotli)`);
  // The launch packages of each language (raw and gzip -6, were they sent compressed), the largest one.
  const table = JSON.parse(readFileSync(join(h.SITE, "packages.json"), "utf8")).packages;
  const gzipped = (e) => gzipSync(readFileSync(join(h.SITE, e.file)), {level: 6}).length;
  for (const language of ["ko", "en"]) {
    const launch = table.filter((e) => e.group === "launch" && (e.language === "" || e.language === language));
    const r = launch.reduce((sum, e) => sum + e.size, 0), g = launch.reduce((sum, e) => sum + gzipped(e), 0);
    report(`  launch packages (${language}): ${launch.map((e) => e.name).join(" ")}: ${r} raw, ${g} gzip`);
  }
  const largest = table.reduce((a, e) => (e.size > a.size ? e : a));
  report(`  largest package: ${largest.name}, ${largest.size} raw, ${gzipped(largest)} gzip`);
}

const STORY_ONE = `wait 0.5
tap 880 303
wait 1
tap 540 960
wait 0.6
tap 540 960
wait 1.1
tap 540 960
frames 2
drag 895 330 707 945
drag 905 1280 372 945
drag 90 1230 543 1011
drag 590 260 540 768
drag 360 280 668 624
drag 190 290 414 624
wait 4.5`;

// The desktop's whole-story case with its '#=' lines written out from the game tables the build
// exports (BRASSLO_GAME_TABLES), and without the lines that write files.
function storyScript() {
  const e2e = new URL("../e2e/", import.meta.url).pathname;
  const tmp = mkdtempSync(join(tmpdir(), "brasslo-measure-"));
  try {
    const path = execFileSync("python3", ["-c", "import sys; sys.path.insert(0, sys.argv[1]); import run_case; " +
                                          "print(run_case.expand(sys.argv[2], sys.argv[3], sys.argv[4]))",
                                          e2e, e2e + "cases/story_playthrough.script", process.env.BRASSLO_GAME_TABLES, tmp])
      .toString().trim();
    return readFileSync(path, "utf8").split("\n").filter((l) => !/^\s*(#|tree |settings |shot )/.test(l)).join("\n");
  } finally {
    rmSync(tmp, {recursive: true, force: true});
  }
}

async function fps(page) {
  await page.evaluate(() => window.brasslo.hold(false));
  // Count only once the page has had a few animation frames of its own after the script.
  await page.evaluate(() => new Promise((resolve) => {
    let n = 0;
    const next = () => (++n >= 10 ? resolve() : requestAnimationFrame(next));
    requestAnimationFrame(next);
  }));
  return page.evaluate(() => new Promise((resolve) => {
    let frames = 0;
    const start = performance.now();
    const count = () => {
      ++frames;
      if (performance.now() - start < 5000) requestAnimationFrame(count);
      else resolve(frames / ((performance.now() - start) / 1000));
    };
    requestAnimationFrame(count);
  }));
}

async function tapNode(page, node) {
  const [x, y] = h.centre(node);
  const error = await h.run(page, `tap ${x.toFixed(1)} ${y.toFixed(1)}\nwait 0.7`);
  if (error) throw new Error(error);
}

// Title -> chooser -> Hard -> picture 13 (a special picture: 40 pieces on Hard).
async function toBigBoard(page) {
  await h.run(page, "wait 0.5\ntap 880 303\nwait 1");
  await tapNode(page, h.find(await h.tree(page), (n) => n.image === "splash/puzzle-en.png", "picture-puzzle button"));
  for (let i = 0; i < 3; ++i) {
    const mode = h.find(await h.tree(page), (n) => n.image === "puzzle/modeBtn.png", "mode button");
    if (mode.title === "Mode:\nHard") break;
    await tapNode(page, mode);
  }
  for (let i = 0; i < 12; ++i) {
    const button = h.find(await h.tree(page), (n) => n.type === "Button" && n.tag === 13, "picture 13");
    const y = h.centre(button)[1];
    if (y > 250 && y < 1500) {
      await tapNode(page, button);
      await h.run(page, "wait 1.5");
      return;
    }
    await h.run(page, (y <= 250 ? "drag 540 400 540 1200 0.5" : "drag 540 1400 540 600 0.5") + "\nwait 3");
  }
  throw new Error("picture 13 never came into view");
}

// A first visit (new profile: empty cache, no offline copy) in a browser just started, or one that has
// had `settleMs` to start, showing only its blank page and no WebGL yet.
async function firstVisit(url, settleMs) {
  const browser = await h.launch();
  try {
    await h.sleep(settleMs);
    const context = await browser.createBrowserContext();
    const page = await h.openGame(context, url);
    return await page.evaluate(() => window.brasslo.firstFrame());
  } finally {
    await browser.close();
  }
}

// Frames per second on the heaviest story frame and on the big board, at both sizes.
async function fpsRows(browser, base) {
  for (const [label, scale] of [["540 x 960", 1], ["1080 x 1920", 2]]) {
    const device = scale === 1 ? "540x960" : "phone";
    const c1 = await browser.createBrowserContext();
    let page = await h.openGame(c1, base + `?lang=en&seed=1&device=${device}`, {scale});
    await page.evaluate(() => window.brasslo.hold(true));
    let error = await h.run(page, STORY_ONE);
    if (error) throw new Error(error);
    report(`story stage one complete with its pop-up, ${label}: ${(await fps(page)).toFixed(1)} fps in the page`);
    await h.closeProfile(c1);
    const c2 = await browser.createBrowserContext();
    page = await h.openGame(c2, base + `?lang=en&seed=1&device=${device}`, {scale});
    await page.evaluate(() => window.brasslo.hold(true));
    await toBigBoard(page);
    const pieces = h.nodes(await h.tree(page)).filter((n) => n.type === "Sprite" && n.listeners > 0).length;
    report(`picture 13 on Hard (${pieces} loose pieces), ${label}: ${(await fps(page)).toFixed(1)} fps in the page`);
    await h.closeProfile(c2);
  }
}

function spread(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  const median = sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
  return `median ${median.toFixed(0)} (${sorted[0].toFixed(0)}-${sorted[sorted.length - 1].toFixed(0)}): ` +
         values.map((v) => v.toFixed(0)).join(", ");
}

async function firstFrames(runs) {
  const sites = [h.SITE, ...(process.env.BRASSLO_COMPARE_SITE || "").split(",")].filter(Boolean);
  const servers = await Promise.all(sites.map((site) => serve(site, 0)));
  const rows = sites.map(() => ({fresh: [], settled: []}));
  try {
    for (let i = 0; i < runs; ++i) {
      for (const [k, server] of servers.entries()) {
        const base = `http://127.0.0.1:${server.address().port}/?lang=en&device=phone`;
        rows[k].fresh.push(await firstVisit(base, 0));
        rows[k].settled.push(await firstVisit(base, 2000));
      }
    }
  } finally {
    for (const server of servers) {
      server.closeAllConnections();
      server.close();
    }
  }
  for (const [k, site] of sites.entries()) {
    report(`${site}: navigation -> first intro frame (ms), first visit, ${runs} runs`);
    report(`  browser just started: ${spread(rows[k].fresh)}`);
    report(`  browser running for 2 s: ${spread(rows[k].settled)}`);
  }
}

// A phone's first visit: a fresh profile, 390 x 844 at 3x with touch, the CPU 4x slower, page and
// worker on one shared link (link.mjs). Times are from the navigation's start, in ms.
const LINKS = [["slow 4G", {mbps: 1.6, rttMs: 150}], ["4G", {mbps: 10, rttMs: 40}]];
const LONG = 600000;

async function phoneBrowser(link) {
  const profile = mkdtempSync(join(tmpdir(), "brasslo-profile-"));
  const browser = await h.launch({userDataDir: profile, protocolTimeout: LONG},
                                 [`--proxy-server=http://127.0.0.1:${link.port}`, "--proxy-bypass-list=<-loopback>"]);
  return {browser, close: async () => {
    await browser.close();
    rmSync(profile, {recursive: true, force: true});
  }};
}

async function phonePage(browser, url) {
  const page = await browser.newPage();
  page.cdp = await page.target().createCDPSession();
  await page.cdp.send("Emulation.setCPUThrottlingRate", {rate: 4});
  await page.setViewport({width: 390, height: 844, deviceScaleFactor: 3, hasTouch: true, isMobile: true});
  await page.goto(url, {waitUntil: "domcontentloaded", timeout: LONG});
  return page;
}

const paintOf = (page) => page.waitForFunction(() => {
  const paint = performance.getEntriesByName("first-contentful-paint")[0];
  return paint ? paint.startTime : null;
}, {timeout: LONG, polling: 50}).then((v) => v.jsonValue());

async function frameOf(page) {
  await page.waitForFunction(() => window.brasslo && window.brasslo.firstFrame() !== null, {timeout: LONG, polling: 50});
  return page.evaluate(() => [window.brasslo.firstFrame(), performance.timeOrigin]);
}

async function phoneVisit(link, url) {
  const {browser, close} = await phoneBrowser(link);
  try {
    link.reset();
    const page = await phonePage(browser, url);
    const paint = await paintOf(page);
    const [frame, origin] = await frameOf(page);
    const beforeFrame = link.bytes(origin + frame);
    const idleBeforeFrame = link.idle(origin, origin + frame);
    await h.tap(page, [880, 303]);  // skip: the title as soon as a child can ask for it
    await h.waitFor(page, (t) => h.runningClass(t) === "Splash" && t.transition === null, "the title", LONG);
    const title = await page.evaluate(() => performance.now());
    const files = link.requests().filter((r) => r.asked <= origin + title)
      .map((r) => ({...r, asked: r.asked - origin, done: r.done === null ? null : r.done - origin}));
    await h.waitOffline(page);
    await h.sleep(1000);
    const whole = link.bytes();
    await page.close();
    const again = await phonePage(browser, url);
    const [second] = await frameOf(again);
    return {paint, frame, title, beforeFrame, idleBeforeFrame, whole, second, files};
  } finally {
    await close();
  }
}

async function referenceVisit(link, url) {
  const {browser, close} = await phoneBrowser(link);
  try {
    return await paintOf(await phonePage(browser, url));
  } finally {
    await close();
  }
}

// The bytes an update costs that changes one picture: a byte of the first picture of a package of
// the picture puzzles, whose package then has a new hash and name.
async function updateCost(link, port, site) {
  const {browser, close} = await phoneBrowser(link);
  try {
    const page = await phonePage(browser, `http://127.0.0.1:${port}/?lang=en&device=phone`);
    await frameOf(page);
    await h.waitOffline(page);
    const tablePath = join(site, "packages.json");
    const table = JSON.parse(readFileSync(tablePath, "utf8"));
    const entry = table.packages.find((e) => e.group.startsWith("picture"));
    const picture = entry.files.find((f) => f.path.endsWith(".png"));
    const data = readFileSync(join(site, entry.file));
    data[picture.offset + (picture.size >> 1)] ^= 0xff;
    rmSync(join(site, entry.file));
    entry.sha256 = createHash("sha256").update(data).digest("hex");
    entry.file = `packages/${entry.name}.${entry.sha256.slice(0, 12)}.bin`;
    writeFileSync(join(site, entry.file), data);
    writeFileSync(tablePath, JSON.stringify(table, null, 1) + "\n");
    h.remakeSite(site);
    link.reset();
    await page.reload({waitUntil: "domcontentloaded", timeout: LONG});
    await page.waitForFunction(async () => (await navigator.serviceWorker.getRegistration()).waiting !== null,
                               {timeout: LONG, polling: 200});
    return {picture: picture.path, bytes: link.bytes()};
  } finally {
    await close();
  }
}

// What stood before the first frame and the title in one visit: each file asked for until the title
// was tappable, in the order asked, with when it was asked and done (s) and its bytes on the link.
function timeline({frame, title, files, idleBeforeFrame}) {
  report(`  the files asked for before the title was tappable (one run; s from the navigation's start; ` +
         `the link idle ${(idleBeforeFrame / 1000).toFixed(2)} s before the first frame):`);
  const marks = [[frame, "first intro frame"], [title, "title tappable"]];
  let before = 0;
  for (const f of files) {
    while (marks.length && f.asked > marks[0][0]) {
      const [at, what] = marks.shift();
      report(`    ${(at / 1000).toFixed(2).padStart(6)}  -- ${what} (${(before / 1e3).toFixed(0)} KB asked for before it)`);
    }
    before += f.bytes;
    const done = f.done === null ? "   ...  " : (f.done / 1000).toFixed(2).padStart(6);
    report(`    ${(f.asked / 1000).toFixed(2).padStart(6)} -> ${done}  ${(f.bytes / 1e3).toFixed(1).padStart(7)} KB  ${f.path}`);
  }
  for (const [at, what] of marks) report(`    ${(at / 1000).toFixed(2).padStart(6)}  -- ${what}`);
}

function range(values, unit = (v) => v.toFixed(0)) {
  const sorted = [...values].sort((a, b) => a - b);
  return `${unit(sorted[0])} / ${unit(sorted[sorted.length >> 1])} / ${unit(sorted[sorted.length - 1])}`;
}

async function phoneVisits(runs) {
  const dir = mkdtempSync(join(tmpdir(), "brasslo-visit-"));
  const site = join(dir, "site"), reference = join(dir, "reference");
  cpSync(h.SITE, site, {recursive: true});
  mkdirSync(reference);
  writeFileSync(join(reference, "index.html"), '<!doctype html><html lang="en"><meta name="viewport" ' +
                'content="width=device-width"><title>Reference</title><p>A tiny reference page.</p></html>');
  const game = await h.startServer(0, site), ref = await h.startServer(0, reference);
  const largest = siteFiles(site).map((n) => {
    const wire = [".br", ".gz", ""].map((x) => join(site, n + x)).find((p) => existsSync(p));
    return [statSync(wire).size, n];
  }).sort((a, b) => b[0] - a[0])[0];
  try {
    const MB = (v) => (v / 1e6).toFixed(2);
    const S = (v) => (v / 1000).toFixed(2);
    report(`first visit, fresh profile, 390 x 844 at 3x, touch, CPU 4x slower, one shared link; min / median / max of ${runs}`);
    report(`largest file on the wire: ${largest[1]} ${MB(largest[0])} MB`);
    for (const [name, shape] of LINKS) {
      const link = await startLink(shape);
      try {
        const rows = [], refs = [];
        for (let i = 0; i < runs; ++i) {
          rows.push(await phoneVisit(link, `http://127.0.0.1:${game.port}/?lang=en&device=phone`));
          refs.push(await referenceVisit(link, `http://127.0.0.1:${ref.port}/`));
        }
        const col = (key, unit) => range(rows.map((r) => r[key]), unit);
        report(`${name} (${shape.mbps} Mbit/s, ${shape.rttMs} ms):`);
        report(`  loading picture painted (s): ${col("paint", S)}   [reference page painted: ${range(refs, S)}]`);
        report(`  first intro frame (s): ${col("frame", S)}; on the link before it (MB): ${col("beforeFrame", MB)}`);
        report(`  title tappable, skip tapped at the first frame (s): ${col("title", S)}`);
        report(`  whole first visit, offline copy made (MB): ${col("whole", MB)}`);
        report(`  second visit's first frame (s): ${col("second", S)}`);
        timeline(rows[0]);
        if (name === "4G") {
          const update = await updateCost(link, game.port, site);
          report(`  an update changing one picture (${update.picture}): ${MB(update.bytes)} MB on the link`);
        }
      } finally {
        await link.stop();
      }
    }
  } finally {
    await game.stop();
    await ref.stop();
    rmSync(dir, {recursive: true, force: true});
  }
}

// The walk of bench/window/scenes.py, by touches through the page's own loop (a script's frames would
// not be the page's), with the long tasks the browser reports from the title on.
const BOARDS = [[270, 1470], [810, 1470], [270, 970], [810, 970], [270, 460]];

async function longTaskWalk(url) {
  const browser = await h.launch({protocolTimeout: LONG});
  const context = await browser.createBrowserContext();
  try {
    const page = await context.newPage();
    await page.evaluateOnNewDocument(() => {
      window.longTasks = [];
      new PerformanceObserver((list) => {
        for (const e of list.getEntries()) window.longTasks.push([e.startTime, e.duration]);
      }).observe({type: "longtask", buffered: true});
    });
    page.cdp = await page.target().createCDPSession();
    await page.cdp.send("Emulation.setCPUThrottlingRate", {rate: 4});
    await page.setViewport({width: 540, height: 960, deviceScaleFactor: 2, hasTouch: true, isMobile: true});
    await page.goto(url, {timeout: LONG});
    await h.waitFirstFrame(page);
    await h.waitOffline(page);
    const settled = (name) => (t) => h.runningClass(t) === name && t.transition === null;
    await h.tap(page, h.SKIP);
    await h.waitFor(page, settled("Splash"), "the title", LONG);
    await h.sleep(1000);
    const from = await page.evaluate(() => performance.now());
    const chooser = h.find(await h.tree(page), (n) => n.image === "splash/puzzle-en.png", "picture-puzzle button");
    await h.tap(page, h.centre(chooser));
    await h.waitFor(page, settled("PuzzlePickScene"), "the chooser", LONG);
    for (let i = 0; i < 3; ++i) {
      const mode = h.find(await h.tree(page), (n) => n.image === "puzzle/modeBtn.png", "mode button");
      if (mode.title === "Mode:\nHard") break;
      await h.tap(page, h.centre(mode));
      await h.sleep(500);
    }
    for (const board of BOARDS) {
      await h.tap(page, board);
      await h.waitFor(page, settled("PuzzleScene"), "a board", LONG);
      await h.sleep(1500);
      await h.tap(page, [120, 1800]);
      await h.waitFor(page, settled("PuzzlePickScene"), "the chooser again", LONG);
      await h.sleep(1000);
    }
    const tasks = await page.evaluate((t0) => window.longTasks.filter(([start]) => start >= t0), from);
    return tasks.map(([, duration]) => duration);
  } finally {
    await h.closeProfile(context);
    await browser.close();
  }
}

async function longTasks(runs) {
  const sites = [h.SITE, ...(process.env.BRASSLO_COMPARE_SITE || "").split(",")].filter(Boolean);
  const servers = await Promise.all(sites.map((site) => serve(site, 0)));
  const rows = sites.map(() => []);
  try {
    for (let i = 0; i < runs; ++i)
      for (const [k, server] of servers.entries())
        rows[k].push(await longTaskWalk(`http://127.0.0.1:${server.address().port}/?lang=en&seed=1&device=phone`));
  } finally {
    for (const server of servers) {
      server.closeAllConnections();
      server.close();
    }
  }
  for (const [k, site] of sites.entries()) {
    report(`${site}: long tasks from the title on, walking the chooser and five Hard boards, CPU 4x slower:`);
    for (const tasks of rows[k]) {
      const longest = tasks.length ? Math.max(...tasks) : 0;
      report(`  longest ${longest.toFixed(0)} ms, over 100 ms: ${tasks.filter((d) => d > 100).length}, ` +
             `over 50 ms: ${tasks.length} (${tasks.map((d) => d.toFixed(0)).join(" ")})`);
    }
  }
}

async function main() {
  if (process.env.BRASSLO_MEASURE === "longtasks") return longTasks(Number(process.env.BRASSLO_LONGTASK_RUNS || 3));
  if (process.env.BRASSLO_MEASURE === "visit") return phoneVisits(Number(process.env.BRASSLO_VISIT_RUNS || 3));
  const runs = Number(process.env.BRASSLO_FIRST_FRAME_RUNS || 0);
  if (runs > 0) return firstFrames(runs);
  const fpsOnly = process.env.BRASSLO_MEASURE === "fps";  // BRASSLO_MEASURE=fps: those rows alone
  const memoryOnly = process.env.BRASSLO_MEASURE === "memory";  // BRASSLO_MEASURE=memory: that row alone
  if (!fpsOnly && !memoryOnly) transfer();
  const server = await h.startServer();
  const base = `http://127.0.0.1:${server.port}/`;
  const browser = await h.launch({protocolTimeout: 1800000});
  try {
    if (fpsOnly) return await fpsRows(browser, base);
    if (memoryOnly) return await memoryRow(browser, base);
    const context = await browser.createBrowserContext();
    const firsts = [];
    for (let i = 0; i < 3; ++i) {
      const page = await h.openGame(context, base + "?lang=en&device=phone");
      firsts.push(await page.evaluate(() => window.brasslo.firstFrame()));
      await page.evaluate(() => navigator.serviceWorker.ready);
      await page.close();
    }
    report(`navigation -> first intro frame (ms): first visit ${firsts[0].toFixed(0)}, from the offline copy ${firsts.slice(1).map((v) => v.toFixed(0)).join(", ")}`);
    await h.closeProfile(context);
    report(`navigation -> first intro frame (ms), first visit in a browser running for 2 s: ${(await firstVisit(base + "?lang=en&device=phone", 2000)).toFixed(0)}`);

    await fpsRows(browser, base);
    await memoryRow(browser, base);
  } finally {
    await browser.close();
    await server.stop();
  }
}

async function memoryRow(browser, base) {
  const c3 = await browser.createBrowserContext();
  // At 540 x 960: the textures are the same at any frame size, and the playthrough runs faster.
  const page = await h.openGame(c3, base + "?lang=en&seed=1&device=540x960", {scale: 1});
  await page.evaluate(() => window.brasslo.hold(true));
  const error = await h.run(page, storyScript());
  const end = await h.tree(page);
  const memory = await page.evaluate(() => ({
    wasm: HEAP8.length, js: performance.memory ? performance.memory.usedJSHeapSize : null}));
  report(`memory after the whole story (${error || "played through"}, now in ${h.runningClass(end)}): ` +
         `wasm heap ${(memory.wasm / 1048576).toFixed(1)} MB, JavaScript heap ${memory.js ? (memory.js / 1048576).toFixed(1) + " MB" : "n/a"}`);
  await h.closeProfile(c3);
}

await main();
