// A monkey in the page: random touches and drags over the whole frame, the tab hidden and shown
// again, and reloads and killed tabs, many of them right after a touch that wrote the settings (while
// the copy to the browser's storage is still going). After every reload the page must show the settings it had
// before it, as valid values, and no page error may happen. A short run is part of the browser
// tests; the long one runs on its own:
//   BRASSLO_WEB_SITE=build/web/site node tests/web/monkey.mjs [--minutes 10] [--seed 1]
import * as h from "./harness.mjs";

// A small seeded generator, so a failing run can be repeated.
function generator(seed) {
  let state = seed >>> 0 || 1;
  return () => {
    state ^= state << 13;
    state ^= state >>> 17;
    state ^= state << 5;
    return (state >>> 0) / 4294967296;
  };
}

function validSettings(s) {
  return s && typeof s === "object" && !Array.isArray(s) &&
         Object.values(s).every((v) => typeof v === "boolean" || (Number.isInteger(v) && Math.abs(v) < 2 ** 31));
}

// Runs for `ms` milliseconds in its own browser profile; resolves to the counts of what it did.
// Throws on the first fault.
export async function monkey(browser, url, {ms, seed = 1, log = () => {}}) {
  const random = generator(seed);
  const pick = (n) => Math.floor(random() * n);
  const context = await browser.createBrowserContext();
  const counts = {touches: 0, drags: 0, backgrounds: 0, reloads: 0, reloadsMidWrite: 0, kills: 0, killsMidWrite: 0};
  const trail = [];  // the last steps, for the report of a fault
  const step = (what) => {
    trail.push(what);
    if (trail.length > 8) trail.shift();
  };
  try {
    let page = await h.openGame(context, url);
    const other = await context.newPage();  // the tab shown while the game's is in the background
    await page.bringToFront();
    const errors = () => page.consoleLines.filter((l) => l.startsWith("pageerror") || /storage cannot|journal is damaged/.test(l));
    const settings = () => page.evaluate(() => window.brasslo.settings());
    const end = Date.now() + ms;
    while (Date.now() < end) {
      const t = await h.tree(page);
      const [w, hgt] = t.design;
      const at = () => [random() * w, random() * hgt];
      const before = JSON.stringify(await settings());
      const roll = random();
      step(JSON.stringify({roll: roll.toFixed(3), scene: h.runningClass(t), time: t.time}));
      // Half the taps on a button of the screen, so the monkey gets around (and writes settings).
      const buttons = h.nodes(t).filter((n) => n.type === "Button" && n.box);
      if (roll < 0.6) {
        await h.tap(page, roll < 0.3 && buttons.length ? h.centre(buttons[pick(buttons.length)]) : at());
        ++counts.touches;
      } else if (roll < 0.8) {
        await h.drag(page, at(), at(), 5 + pick(15));
        ++counts.drags;
      } else if (roll < 0.9) {
        await other.bringToFront();
        await h.sleep(100 + pick(400));
        await page.bringToFront();
        ++counts.backgrounds;
      } else {
        await h.sleep(pick(1500));
      }
      // The game held still, so that no write comes between this look and a reload.
      await page.evaluate(() => window.brasslo.hold(true));
      const now = await settings();
      const wrote = JSON.stringify(now) !== before;
      if (!wrote && random() >= 0.05) await page.evaluate(() => window.brasslo.hold(false));
      else {
        // At once after a write: its copy may still be on its way to IndexedDB. The tab is reloaded,
        // or killed and the game opened in a new one.
        if (random() < 0.5) {
          await page.reload();
          await h.waitFirstFrame(page);
          ++counts.reloads;
          if (wrote) ++counts.reloadsMidWrite;
        } else {
          // The renderer dies without answering: the crash is awaited as an event, not as a reply.
          const crashed = new Promise((resolve) => {
            page.once("error", resolve);
            setTimeout(resolve, 5000);
          });
          page.cdp.send("Page.crash").catch(() => {});
          await crashed;
          page = await h.openGame(context, url);
          await page.bringToFront();
          ++counts.kills;
          if (wrote) ++counts.killsMidWrite;
        }
        const kept = await settings();
        if (!validSettings(kept) || !(await page.evaluate(() => window.brasslo.storage())))
          throw new Error("after a reload: invalid settings or no storage: " + JSON.stringify(kept));
        // The intro started again may write the first-start defaults, nothing else.
        if (JSON.stringify(kept) !== JSON.stringify(now) && now.firstStart)
          throw new Error("settings lost: " + JSON.stringify(now) + " became " + JSON.stringify(kept));
      }
      if (errors().length) throw new Error(errors().join("\n"));
    }
    log(JSON.stringify(counts));
    return counts;
  } catch (e) {
    e.message += "\nlast steps:\n" + trail.join("\n");
    throw e;
  } finally {
    await h.closeProfile(context);
  }
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const arg = (name, fallback) => {
    const i = process.argv.indexOf(name);
    return i > 0 ? Number(process.argv[i + 1]) : fallback;
  };
  const minutes = arg("--minutes", 10), seed = arg("--seed", 1);
  const server = await h.startServer();
  const browser = await h.launch({protocolTimeout: 30000});
  const started = Date.now();
  try {
    const counts = await monkey(browser, `http://127.0.0.1:${server.port}/?lang=en&device=phone&seed=${seed}`,
                                {ms: minutes * 60000, seed});
    console.log(`page monkey: ${((Date.now() - started) / 60000).toFixed(1)} minutes, seed ${seed}, ` +
                `${JSON.stringify(counts)}, 0 failures`);
  } catch (e) {
    console.log(`page monkey: FAILED after ${((Date.now() - started) / 60000).toFixed(1)} minutes: ${e.message}`);
    process.exitCode = 1;
  } finally {
    await browser.close();
    await server.stop();
  }
}
