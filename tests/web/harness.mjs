// What the browser tests share: the built page served on a loopback port, Debian's chromium driven
// headless (never a downloaded browser), touches in the game's design units, lookups in the scene
// tree the page exposes as window.brasslo.tree(), and the files the built service worker keeps.
import {execFileSync} from "node:child_process";
import {cpSync, mkdtempSync, readFileSync, rmSync} from "node:fs";
import {createServer, request as httpRequest} from "node:http";
import {tmpdir} from "node:os";
import {join} from "node:path";
import puppeteer from "puppeteer-core";
import {serve} from "./server.mjs";

export const SITE = process.env.BRASSLO_WEB_SITE;
export const DESKTOP = process.env.BRASSLO_DESKTOP;
export const ASSETS = process.env.BRASSLO_ASSETS;

export function chromiumPath() {
  for (const name of ["chromium", "chromium-browser"]) {
    try {
      return execFileSync("sh", ["-c", "command -v " + name]).toString().trim();
    } catch {}
  }
  throw new Error("no chromium on PATH");
}

// The server keeps a log of its answers ({path, status, encoding}), which a test may empty.
export async function startServer(port = 0, site = SITE) {
  const log = [];
  const server = await serve(site, port, (request, response) => log.push({
    path: request.url.split("?")[0], status: response.statusCode, encoding: response.getHeader("content-encoding")}));
  return {server, log, port: server.address().port, stop: () => new Promise((resolve) => {
    server.closeAllConnections();
    server.close(resolve);
  })};
}

// The page's server behind a loopback proxy that misbehaves on request, for the tests of a poor
// network. `fault(pattern, kind, times)` acts on the next `times` requests whose path matches:
// "hold" (answered when `release()` is called), "fail" (HTTP 503), "truncate" (the first half of the
// body, sent as if whole) or "corrupt" (the whole length, some bytes changed). `count(pattern)` is
// the number of requests seen for matching paths.
export async function startFaultyServer() {
  const site = await startServer();
  const rules = [], held = [], seen = [];
  const forward = (request, response, change) => {
    const headers = {...request.headers};
    if (change) delete headers["accept-encoding"];  // a body to change must come plain
    const upstream = httpRequest({host: "127.0.0.1", port: site.port, path: request.url, method: request.method, headers},
                                 (answer) => {
      if (!change) {
        response.writeHead(answer.statusCode, answer.headers);
        answer.pipe(response);
        return;
      }
      const chunks = [];
      answer.on("data", (c) => chunks.push(c));
      answer.on("end", () => {
        const body = change(Buffer.concat(chunks));
        const out = {...answer.headers, "content-length": String(body.length)};
        delete out.etag;
        response.writeHead(answer.statusCode, out);
        response.end(body);
      });
    });
    upstream.on("error", () => response.destroy());
    upstream.end();
  };
  const server = createServer((request, response) => {
    const path = new URL(request.url, "http://localhost").pathname;
    seen.push(path);
    const rule = rules.find((r) => r.times > 0 && r.pattern.test(path));
    if (!rule) return forward(request, response);
    --rule.times;
    if (rule.kind === "hold") held.push(() => forward(request, response));
    else if (rule.kind === "fail") response.writeHead(503).end();
    else if (rule.kind === "truncate") forward(request, response, (body) => body.subarray(0, body.length >> 1));
    else if (rule.kind === "corrupt") forward(request, response, (body) => {
      const copy = Buffer.from(body);
      for (let i = 0; i < copy.length; i += 997) copy[i] ^= 0x5a;
      return copy;
    });
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return {
    port: server.address().port,
    fault: (pattern, kind, times = Infinity) => rules.push({pattern, kind, times}),
    release: () => {
      rules.splice(0);
      held.splice(0).forEach((f) => f());
    },
    count: (pattern) => seen.filter((p) => pattern.test(p)).length,
    stop: async () => {
      server.closeAllConnections();
      await new Promise((resolve) => server.close(resolve));
      await site.stop();
    },
  };
}

export async function launch(options = {}, extraArgs = []) {
  const args = ["--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--ignore-gpu-blocklist", ...extraArgs];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");  // chromium refuses root otherwise
  return puppeteer.launch({executablePath: chromiumPath(), headless: true, args, ...options});
}

// A page at 540 x 960 CSS pixels and pixel ratio 2, so ?device=phone fills the canvas exactly.
// `touch: false` is a computer's window (a fine pointer): its touches are only the ones sent here.
// `noWorker`: a page without service workers, whose requests are the page's alone.
export async function openGame(browser, url, {width = 540, height = 960, scale = 2, touch = true, noWorker = false} = {}) {
  const page = await browser.newPage();
  if (noWorker) await page.evaluateOnNewDocument(() => delete Navigator.prototype.serviceWorker);
  page.consoleLines = [];
  page.on("console", (m) => page.consoleLines.push(m.text()));
  page.on("pageerror", (e) => page.consoleLines.push("pageerror: " + e.message));
  await page.setViewport({width, height, deviceScaleFactor: scale, hasTouch: touch, isMobile: touch});
  await page.goto(url);
  await waitFirstFrame(page);
  page.cdp = await page.target().createCDPSession();
  return page;
}

// A new profile for a case. Chromium, still disposing of the last case's profile under load, may
// answer with "Session with given id not found": a second try, a moment later, gets one.
export async function newProfile(browser) {
  try {
    return await browser.createBrowserContext();
  } catch (e) {
    if (!/Session with given id not found/.test(e.message)) throw e;
    await sleep(1000);
    return browser.createBrowserContext();
  }
}

// Closes a case's profile. Under load chromium now and then answers the disposal with "Session with
// given id not found" while the profile's pages are still going away; a second try then either
// disposes it or finds it already gone. Any other answer is a fault of its own.
export async function closeProfile(context) {
  try {
    await context.close();
  } catch (e) {
    if (!/Session with given id not found/.test(e.message)) throw e;
    await sleep(1000);
    try {
      await context.close();
    } catch (again) {
      if (!/Failed to find context|Session with given id not found/.test(again.message)) throw again;
    }
  }
}

export async function waitFirstFrame(page) {
  try {
    await page.waitForFunction(() => window.brasslo && window.brasslo.firstFrame() !== null, {timeout: 60000});
  } catch (e) {
    throw new Error(e.message + "; the page said: " + (page.consoleLines || []).join(" | "));
  }
}

export const tree = (page) => page.evaluate(() => window.brasslo.tree());
export const events = (page) => page.evaluate(() => window.brasslo.events());
export const run = (page, commands) => page.evaluate((c) => window.brasslo.run(c), commands);
export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The class of the running scene's layer.
export function runningClass(t) {
  const scene = t.scenes[t.scenes.length - 1];
  return scene && scene.children.length ? scene.children[0].class : null;
}

export async function waitFor(page, predicate, what, timeout = 30000) {
  const end = Date.now() + timeout;
  for (;;) {
    const t = await tree(page);
    if (predicate(t)) return t;
    if (Date.now() > end) throw new Error("timed out waiting for " + what + "; running: " + runningClass(t));
    await sleep(100);
  }
}

// Every node of the running scene, depth first.
export function nodes(t) {
  const out = [];
  const walk = (n) => {
    out.push(n);
    n.children.forEach(walk);
  };
  walk(t.scenes[t.scenes.length - 1]);
  return out;
}

export function find(t, predicate, what) {
  const node = nodes(t).find(predicate);
  if (!node) throw new Error("no node " + what);
  return node;
}

export const centre = (node) => [node.box[0] + node.box[2] / 2, node.box[1] + node.box[3] / 2];

// Design units (origin bottom-left) to CSS pixels of the page, through the view's show-all scale and
// the letterbox of the frame in the canvas.
export async function toPage(page, t, [x, y]) {
  const rect = await page.evaluate(() => {
    const r = document.getElementById("canvas").getBoundingClientRect();
    return [r.left, r.top, r.width, r.height, window.devicePixelRatio];
  });
  const [left, top, cw, ch, ratio] = rect;
  const [fw, fh] = t.frame, [dw, dh] = t.design;
  const k = Math.min(cw * ratio / fw, ch * ratio / fh);
  const ox = (cw * ratio - fw * k) / 2, oy = (ch * ratio - fh * k) / 2;
  let fx, fy;
  if (t.policy === "exact-fit") {
    fx = x * fw / dw;
    fy = fh - y * fh / dh;
  } else {
    const s = Math.min(fw / dw, fh / dh);
    fx = (fw - dw * s) / 2 + x * s;
    fy = fh - ((fh - dh * s) / 2 + y * s);
  }
  return [left + (ox + fx * k) / ratio, top + (oy + fy * k) / ratio];
}

// Touch events through the browser's own input path (or the page's `sendTouch`, where a browser
// takes no touches from its driver). `points` are [id, [x, y]] in design units.
export async function touch(page, type, points) {
  const t = await tree(page);
  const touchPoints = [];
  for (const [id, at] of points) {
    const [x, y] = await toPage(page, t, at);
    touchPoints.push({x, y, id});
  }
  if (page.sendTouch) await page.sendTouch(type, touchPoints);
  else await page.cdp.send("Input.dispatchTouchEvent", {type, touchPoints});
}

export async function tap(page, at) {
  await touch(page, "touchStart", [[0, at]]);
  await sleep(50);
  await touch(page, "touchEnd", []);
}

// A finger from `from` to `to` in `steps` moves, one every animation frame or so.
export async function drag(page, from, to, steps = 20) {
  await touch(page, "touchStart", [[0, from]]);
  for (let i = 1; i <= steps; ++i) {
    await sleep(16);
    await touch(page, "touchMove", [[0, [from[0] + (to[0] - from[0]) * i / steps, from[1] + (to[1] - from[1]) * i / steps]]]);
  }
  await touch(page, "touchEnd", []);
}

// A PNG's pixels ({w, h, px: RGBA}), decoded by the browser.
export async function pngPixels(browser, png) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  try {
    const result = await page.evaluate(async (data) => {
      const image = await createImageBitmap(await (await fetch("data:image/png;base64," + data)).blob());
      const canvas = new OffscreenCanvas(image.width, image.height);
      const g = canvas.getContext("2d");
      g.drawImage(image, 0, 0);
      const px = g.getImageData(0, 0, image.width, image.height).data;
      let text = "";
      for (let i = 0; i < px.length; i += 0x8000) text += String.fromCharCode.apply(null, px.subarray(i, i + 0x8000));
      return {w: image.width, h: image.height, px: btoa(text)};
    }, png.toString("base64"));
    return {...result, px: new Uint8Array(Buffer.from(result.px, "base64"))};
  } finally {
    await closeProfile(context);
  }
}

// The story's first steps, in design units: skip the intro, start, the first part and its place.
export const SKIP = [880, 303];
export const START = [540, 960];

export async function toTitle(page) {
  await tap(page, SKIP);
  return waitFor(page, (t) => runningClass(t) === "Splash" && t.transition === null, "the title");
}

// From the title: start, open the door, close the first stage's tutorial.
export async function toFirstStage(page) {
  await toTitle(page);
  await tap(page, START);
  await waitFor(page, (t) => runningClass(t) === "firstPuzzle" && t.transition === null, "stage one");
  await tap(page, START);  // the door
  await sleep(1500);
  await tap(page, START);  // the tutorial's hand
  await sleep(300);
  return tree(page);
}

// The loose part whose resting box holds `at`.
export function partAt(t, [x, y]) {
  return find(t, (n) => n.type === "Sprite" && n.listeners > 0 && n.image && n.image.startsWith("p1/") &&
                        x >= n.box[0] && x <= n.box[0] + n.box[2] && y >= n.box[1] && y <= n.box[1] + n.box[3],
              "a loose part at " + [x, y]);
}

export function sameImage(t, image) {
  return find(t, (n) => n.type === "Sprite" && n.image === image, image);
}

// The first part of stage one and its place (as the desktop's story run drags it).
export const PART = [895, 330];
export const PLACE = [707, 945];

// The offline copy's files, name -> hash, as the build wrote them into the site's worker.
export function workerFiles(site = SITE) {
  return JSON.parse(/const FILES = (\{[^}]*\})/.exec(readFileSync(join(site, "sw.js"), "utf8"))[1]);
}

// Resolves once the page's service worker is installed, active and in control of the page.
export async function waitOffline(page) {
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, {timeout: 30000});
}

// Assembles `site` again, as a new release would be, from its own game files and the page's shell
// with `change(shellDir)` applied: the build's own steps (web/make_site.py, web/precompress.mjs).
export function remakeSite(site, change = () => {}) {
  const source = (path) => new URL("../../" + path, import.meta.url).pathname;
  const shell = mkdtempSync(join(tmpdir(), "brasslo-shell-"));
  try {
    cpSync(source("web/shell"), shell, {recursive: true});
    change(shell);
    const game = ["brasslo.js", "brasslo.wasm"].map((n) => join(site, n));
    execFileSync("python3", [source("web/make_site.py"), "--shell", shell, "--hero", source("assets/_common/hero.svg"),
                             "--packages", site, "--out", site, ...game]);
    execFileSync(process.execPath, [source("web/precompress.mjs"), site]);
  } finally {
    rmSync(shell, {recursive: true, force: true});
  }
}
