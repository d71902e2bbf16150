// The page in the other engines a parent's browser uses, from Debian's packages, on a virtual display:
// Firefox ESR through puppeteer-core's WebDriver BiDi, and WebKitGTK (the engine of Safari) through
// WebKitWebDriver and its MiniBrowser. In each, a short run: the first frame, the title, a part
// dragged onto its place, and a language chosen in the options kept over a reload.
import assert from "node:assert/strict";
import {spawn} from "node:child_process";
import {existsSync, readdirSync} from "node:fs";
import {createServer} from "node:net";
import {after, before, test} from "node:test";
import puppeteer from "puppeteer-core";
import * as h from "./harness.mjs";

let display, xvfb, server, url;

before(async () => {
  assert.ok(h.SITE, "BRASSLO_WEB_SITE names the built page");
  xvfb = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
               {stdio: ["ignore", "ignore", "ignore", "pipe"]});
  display = await new Promise((resolve, reject) => {
    xvfb.once("error", reject);
    xvfb.stdio[3].once("data", (d) => resolve(":" + d.toString().trim()));
  });
  server = await h.startServer();
  url = `http://127.0.0.1:${server.port}/?lang=en&seed=1&device=phone`;
});

after(async () => {
  await server?.stop();
  xvfb?.kill();
});

// The mouse as the one finger (neither driver hands touches to these engines), through `mouse`:
// (type, [x, y] | null) with type "down", "move" or "up".
function mouseTouches(mouse) {
  return async (type, points) => {
    const at = points.length ? [points[0].x, points[0].y] : null;
    await mouse(type === "touchStart" ? "down" : type === "touchMove" ? "move" : "up", at);
  };
}

async function waitFirstFrame(page) {
  const end = Date.now() + 60000;
  while (!(await page.evaluate(() => window.brasslo && window.brasslo.firstFrame() !== null))) {
    if (Date.now() > end) throw new Error("no first frame");
    await h.sleep(100);
  }
}

async function waitSettings(page, predicate, what) {
  const end = Date.now() + 5000;
  while (!predicate(await page.evaluate(() => window.brasslo.settings()))) {
    if (Date.now() > end) throw new Error("timed out waiting for " + what);
    await h.sleep(100);
  }
}

// `page`: evaluate(fn, ...args), sendTouch (mouseTouches), reload().
async function smoke(page) {
  await waitFirstFrame(page);
  assert.equal(h.runningClass(await h.tree(page)), "firstSplash", "the intro's first frame");
  const t = await h.toFirstStage(page);  // the title on the way
  const part = h.partAt(t, h.PART);
  await h.drag(page, h.PART, h.PLACE);
  await h.waitFor(page, (t) => h.sameImage(t, part.image).listeners === 0, "the part placed", 5000);

  await h.tap(page, h.centre(h.find(await h.tree(page), (n) => n.type === "Button" && n.image === "option.png",
                                    "the options button")));
  const options = await h.waitFor(page, (t) => h.runningClass(t) === "option" && t.transition === null, "the options");
  await h.tap(page, h.centre(h.find(options, (n) => n.type === "Button" && n.tag === 1, "the Korean button")));
  await waitSettings(page, (s) => s.kor === true, "Korean chosen");
  await page.reload();
  await waitFirstFrame(page);
  assert.equal((await page.evaluate(() => window.brasslo.settings())).kor, true, "kept over the reload");
}

test("Firefox ESR: first frame, title, a drag, settings over a reload", async () => {
  const browser = await puppeteer.launch({product: "firefox", protocol: "webDriverBiDi",
                                          executablePath: "/usr/bin/firefox-esr", headless: false,
                                          env: {...process.env, DISPLAY: display}});
  try {
    const page = await browser.newPage();
    await page.setViewport({width: 540, height: 960});
    await page.goto(url);
    page.sendTouch = mouseTouches(async (type, at) => {
      if (at) await page.mouse.move(at[0], at[1]);
      if (type === "down") await page.mouse.down();
      if (type === "up") await page.mouse.up();
    });
    await smoke(page);
  } finally {
    await browser.close();
  }
});

// A W3C WebDriver session, spoken to over HTTP: the few commands the run needs.
class WebDriverPage {
  constructor(base, id) {
    this.base = base;
    this.id = id;
    this.sendTouch = mouseTouches((type, at) => this.pointer(type, at));
  }

  static async call(base, method, path, body) {
    const response = await fetch(base + path, {method, headers: {"content-type": "application/json"},
                                               body: body === undefined ? undefined : JSON.stringify(body)});
    const {value} = await response.json();
    if (value && value.error) throw new Error(`${method} ${path}: ${value.error}: ${value.message}`);
    return value;
  }

  call(method, path, body) {
    return WebDriverPage.call(this.base, method, `/session/${this.id}${path}`, body);
  }

  goto(address) {
    return this.call("POST", "/url", {url: address});
  }

  reload() {
    return this.call("POST", "/refresh", {});
  }

  // The function's value, awaited in the page.
  evaluate(fn, ...args) {
    const script = `const done = arguments[arguments.length - 1];
      Promise.resolve((${fn}).apply(null, Array.prototype.slice.call(arguments, 0, -1)))
        .then(done, (e) => done({scriptFailed: String(e)}));`;
    return this.call("POST", "/execute/async", {script, args}).then((value) => {
      if (value && value.scriptFailed) throw new Error(value.scriptFailed);
      return value;
    });
  }

  pointer(type, at) {
    const actions = [];
    if (at) actions.push({type: "pointerMove", x: Math.round(at[0]), y: Math.round(at[1]), origin: "viewport"});
    if (type === "down") actions.push({type: "pointerDown", button: 0});
    if (type === "up") actions.push({type: "pointerUp", button: 0});
    return this.call("POST", "/actions",
                     {actions: [{type: "pointer", id: "finger", parameters: {pointerType: "mouse"}, actions}]});
  }
}

function miniBrowser() {
  for (const dir of readdirSync("/usr/lib")) {
    const path = `/usr/lib/${dir}/webkit2gtk-4.1/MiniBrowser`;
    if (existsSync(path)) return path;
  }
  throw new Error("no MiniBrowser (Debian's libwebkit2gtk-4.1-0)");
}

const freePort = () => new Promise((resolve) => {
  const probe = createServer().listen(0, "127.0.0.1", () => {
    const {port} = probe.address();
    probe.close(() => resolve(port));
  });
});

test("WebKitGTK: first frame, title, a drag, settings over a reload", async () => {
  const port = await freePort();
  const driver = spawn("WebKitWebDriver", ["--port=" + port], {env: {...process.env, DISPLAY: display},
                                                               stdio: "ignore"});
  const base = `http://127.0.0.1:${port}`;
  let page;
  try {
    let session;
    for (const end = Date.now() + 10000; !session;) {
      try {
        session = await WebDriverPage.call(base, "POST", "/session", {capabilities: {alwaysMatch: {
          "webkitgtk:browserOptions": {binary: miniBrowser(), args: ["--automation"]}}}});
      } catch (e) {
        if (Date.now() > end || !String(e.cause ?? e).includes("ECONNREFUSED")) throw e;
        await h.sleep(100);
      }
    }
    page = new WebDriverPage(base, session.sessionId);
    await page.call("POST", "/window/rect", {width: 540, height: 960});
    await page.goto(url);
    await smoke(page);
  } finally {
    if (page) await page.call("DELETE", "").catch(() => {});
    driver.kill();
  }
});
