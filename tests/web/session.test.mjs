// The page as a visitor uses it: ending the demo, bad addresses, pacing,
// a hidden tab, and how it looks. VGAPAN_SITE is the built site.
import assert from "node:assert/strict";
import { after, before, describe, test } from "./timed.mjs";
import { mkdir, readFile } from "node:fs/promises";
import { join } from "node:path";
import { createServer } from "node:http";
import { chromiumOnly, devTools, launchBrowser, openPage, waitForStatus } from "./browser.mjs";
import { serveSite } from "./server.mjs";

const site = process.env.VGAPAN_SITE;
const shots = join(site, "..", "screenshots");
const DEFAULTS = "answers=" + encodeURIComponent(",,,,,,");
let browser;
let server;

before(async () => {
  assert.ok(site, "VGAPAN_SITE must be set (scripts/web.sh test)");
  server = await serveSite(site);
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  server?.close();
});

// A page whose demo is running with the default answers and `query`.
async function runningPage(query = "") {
  const page = await openPage(browser, server.url, [query, DEFAULTS].filter(Boolean).join("&"));
  await waitForStatus(page, "running");
  // At least one frame on the canvas.
  await page.waitForFunction(() => window.vgapan.framesDrawn > 0);
  return page;
}

function visible(page, selector) {
  return page.$eval(selector, (e) => !e.hidden && e.getBoundingClientRect().width > 0);
}

describe("ending the demo", () => {
  const ENDINGS = [
    { name: "any key", keys: ["x"], code: 0 },
    { name: "Ctrl+C", keys: ["Control", "c"], code: 255 },
    { name: "Ctrl+Break", keys: ["Control", "Pause"], code: 255 },
  ];
  for (const ending of ENDINGS) {
    test(`${ending.name} ends a running demo with ${ending.code}`, async () => {
      const page = await runningPage("seed=1");
      for (const k of ending.keys) await page.keyboard.down(k);
      for (const k of [...ending.keys].reverse()) await page.keyboard.up(k);
      await waitForStatus(page, "ended");
      assert.equal(await page.evaluate(() => window.vgapan.exitCode), ending.code);
      // The text screen is back, with the exit code and a way to run again.
      assert.ok(await visible(page, "#screen"));
      assert.ok(!(await visible(page, "#picture")));
      assert.equal(await page.$eval("#ending-text", (e) => e.textContent), `exit code ${ending.code}`);
      assert.ok(await visible(page, "#again"));
      // The panel no longer describes a frame.
      assert.equal(await page.$eval("#p-frame", (e) => e.textContent), "–");
      assert.deepEqual(page.errors, []);
      await page.close();
    });
  }

  test("a break in the dialogue is echoed and ends with 255", async () => {
    const page = await openPage(browser, server.url, "seed=1");
    await waitForStatus(page, "dialogue");
    await page.keyboard.type("12");
    await page.keyboard.down("Control");
    await page.keyboard.press("c");
    await page.keyboard.up("Control");
    await waitForStatus(page, "ended");
    assert.equal(await page.evaluate(() => window.vgapan.exitCode), 255);
    assert.match(await page.$eval("#screen", (e) => e.textContent), /\[3\]: 12\^C/);
    await page.close();
  });

  test("run again starts the dialogue anew and the demo runs to its end again", async () => {
    const page = await openPage(browser, server.url, `seed=8&frames=30&${DEFAULTS}`);
    await waitForStatus(page, "ended");
    const first = await page.evaluate(() => window.vgapan.state());
    await page.click("#again");
    await waitForStatus(page, "ended");
    assert.equal(await page.evaluate(() => window.vgapan.exitCode), 0);
    assert.equal(await page.evaluate(() => window.vgapan.state()), first);
    await page.close();
  });
});

describe("arrival", () => {
  // The site served slowly: the .wasm in 16 KB pieces, 10 ms apart.
  async function slowServer() {
    const slow = createServer(async (request, response) => {
      const path = new URL(request.url, "http://x").pathname;
      const name = path === "/" ? "index.html" : path.slice(1);
      const types = { html: "text/html", js: "text/javascript", css: "text/css", wasm: "application/wasm" };
      let body;
      try {
        body = await readFile(join(site, name));
      } catch {
        response.writeHead(404);
        response.end();
        return;
      }
      response.writeHead(200, { "Content-Type": types[name.split(".").pop()] ?? "application/octet-stream" });
      if (!name.endsWith(".wasm")) return response.end(body);
      for (let at = 0; at < body.length; at += 16384) {
        response.write(body.subarray(at, at + 16384));
        await new Promise((r) => setTimeout(r, 10));
      }
      response.end();
    });
    await new Promise((resolve) => slow.listen(0, "127.0.0.1", resolve));
    return { url: `http://127.0.0.1:${slow.address().port}/`, close: () => slow.close() };
  }

  test("while the program loads, the page shows how much of it has come", async () => {
    const slow = await slowServer();
    const page = await browser.newPage();
    await page.evaluateOnNewDocument(() => {
      window.arrivalTexts = [];
      new MutationObserver(() => {
        const e = document.getElementById("arrival-text");
        if (e && !document.getElementById("arrival").hidden) window.arrivalTexts.push(e.textContent);
      }).observe(document, { subtree: true, childList: true, characterData: true });
    });
    await page.goto(`${slow.url}?seed=1`);
    await waitForStatus(page, "dialogue");
    const seen = await page.evaluate(() => window.arrivalTexts);
    const figures = seen.map((t) => /(\d+) KB of (\d+) KB/.exec(t)).filter(Boolean);
    assert.ok(figures.length >= 2, seen.join(" | "));
    const [, last, total] = figures.at(-1);
    assert.equal(last, total);
    assert.ok(Number(figures[0][1]) < Number(total));
    assert.ok(await page.$eval("#arrival", (e) => e.hidden));
    await page.close();
    slow.close();
  });

  test("with scripts off, the page says what it needs", chromiumOnly, async () => {
    const page = await browser.newPage();
    await page.setJavaScriptEnabled(false);
    await page.goto(server.url);
    const text = await page.$eval("#arrival", (e) => e.innerText);
    assert.match(text, /needs\s+JavaScript/);
    await page.close();
  });

  test("opened as a file, the page says to serve it", async () => {
    const page = await browser.newPage();
    await page.goto(`file://${join(site, "index.html")}`);
    await page.waitForFunction(() => document.getElementById("arrival-text").textContent.includes("served"));
    assert.match(await page.$eval("#arrival-text", (e) => e.textContent), /scripts\/web\.sh serve/);
    assert.ok(!(await page.$eval("#arrival-text", (e) => e.textContent)).includes("Failed to fetch"));
    await page.close();
  });

  test("the icon is the program's, and a problem links only to what opens", async () => {
    const page = await openPage(browser, server.url, "seed=x");
    await waitForStatus(page, "ended");
    const links = await page.evaluate(async () => {
      const icon = document.querySelector("link[rel=icon]").href;
      const hrefs = [icon, ...[...document.querySelectorAll("#problem a")].map((a) => a.href)];
      return Promise.all(hrefs.map(async (href) => ({ href, status: (await fetch(href)).status })));
    });
    assert.ok(links.length >= 2);
    for (const { href, status } of links) {
      assert.equal(status, 200, href);
      assert.ok(href.startsWith(server.url), href);
    }
    const icon = await fetch(links[0].href).then((r) => r.arrayBuffer());
    assert.ok(Buffer.from(icon).equals(await readFile(join(site, "favicon.png"))));
    await page.close();
  });
});

describe("the browser's conventions", () => {
  test("the browser's shortcuts are left to it; a key of the PC's is taken", async () => {
    const page = await runningPage("seed=1");
    const SHORTCUTS = [
      { key: "F5" }, { key: "F11" }, { key: "F12" }, { key: "Tab" },
      { key: "r", ctrlKey: true }, { key: "l", ctrlKey: true }, { key: "f", ctrlKey: true },
      { key: "t", ctrlKey: true }, { key: "w", ctrlKey: true }, { key: "Tab", ctrlKey: true },
      { key: "I", ctrlKey: true, shiftKey: true },
    ];
    const taken = (init) => page.evaluate((i) => {
      const event = new KeyboardEvent("keydown", { ...i, bubbles: true, cancelable: true });
      document.body.dispatchEvent(event);
      return event.defaultPrevented;
    }, init);
    for (const shortcut of SHORTCUTS) assert.equal(await taken(shortcut), false, JSON.stringify(shortcut));
    const frame = await page.evaluate(() => window.vgapan.frame.number);
    await page.waitForFunction((n) => window.vgapan.frame.number > n + 5, {}, frame);
    assert.equal(await page.evaluate(() => window.vgapan.status), "running");
    assert.equal(await taken({ key: "x" }), true);
    await waitForStatus(page, "ended");
    assert.equal(await page.evaluate(() => window.vgapan.exitCode), 0);
    await page.close();
  });

  test("a button is reached by Tab and pressed by Space and Enter, the demo going on", async () => {
    const page = await runningPage("seed=1");
    // Pause, pressed twice (paused, then resumed): a button whose click
    // starts no download, which in Firefox may take the focus away from it.
    await page.$eval("#pause", (b) => { window.clicks = 0; b.addEventListener("click", () => window.clicks++); });
    for (let i = 0; i < 10 && (await page.evaluate(() => document.activeElement.id)) !== "pause"; i++)
      await page.keyboard.press("Tab");
    assert.equal(await page.evaluate(() => document.activeElement.id), "pause");
    // Focus is visible.
    assert.notEqual(await page.evaluate(() => getComputedStyle(document.activeElement).outlineStyle), "none");
    await page.keyboard.press(" ");
    await page.keyboard.press("Enter");
    const frame = await page.evaluate(() => window.vgapan.frame.number);
    await page.waitForFunction((n) => window.vgapan.frame.number > n + 5, {}, frame);
    assert.equal(await page.evaluate(() => window.clicks), 2);
    assert.equal(await page.evaluate(() => window.vgapan.status), "running");
    await page.close();
  });

  test("a screen reader finds the picture by its name, and the panel's figures are not live", async () => {
    const page = await runningPage("seed=1");
    if (devTools) {
      const tree = await page.accessibility.snapshot();
      const names = [];
      const walk = (node) => { if (/^(img|image)$/.test(node.role)) names.push(node.name); (node.children ?? []).forEach(walk); };
      walk(tree);
      assert.ok(names.some((n) => /picture, mode 0Dh, 320 by 200/.test(n)), JSON.stringify(names));
    } else {
      // No accessibility tree over WebDriver BiDi: the role and name it is made from.
      assert.deepEqual(await page.$eval("#picture", (e) => [e.getAttribute("role"), /mode 0Dh, 320 by 200/.test(e.getAttribute("aria-label"))]), ["img", true]);
    }
    // Nothing that changes with each frame is in a live region.
    const live = await page.$$eval("[aria-live]:not([aria-live=off]), [role=status], [role=alert]",
      (es) => es.filter((e) => e.querySelector("#p-frame, #p-start")).length);
    assert.equal(live, 0);
    await page.close();
  });
});

describe("bad address parameters are named on the page", () => {
  const BAD = [
    ["seed=-1", "seed: '-1' is not a whole number from 0 to 18446744073709551615"],
    ["frames=18446744073709551616", "frames: '18446744073709551616' is not a whole number"],
    ["frames=", "frames: '' is not a whole number"],
    ["panning=sideways", "panning: 'sideways' is not one of frame, line"],
    ["map=yes", "map: takes no value"],
    ["seed=1&seed=2", "seed: given more than once"],
    ["colour=red", "'colour' is not a parameter of this page; it takes seed, frames, panning, map, answers"],
    ["answers=1,2,3,4,5,6,7,8", "answers: 8 answers given; the dialogue asks 7 questions"],
    [`answers=${encodeURIComponent("a\\b")}`, "answers: a backslash is written \\\\ and a comma within an answer \\,"],
    // A NUL would cut the text short where the program reads it.
    ["seed=1%00abc", "seed: '1%00abc' holds a NUL (%00), which no value may"],
    ["seed%00junk=5", "'seed%00junk': a parameter's name cannot hold a NUL (%00)"],
    ["answers=5%00xyz,,,,,,", "answers: '5%00xyz,,,,,,' holds a NUL (%00), which no value may"],
  ];
  for (const [query, message] of BAD) {
    test(query, async () => {
      const page = await openPage(browser, server.url, query);
      await waitForStatus(page, "ended");
      assert.ok(await visible(page, "#problem"));
      const shown = await page.$eval("#problem", (e) => e.textContent);
      assert.ok(shown.includes(`vgapan: ${message}`), shown);
      assert.equal(await page.evaluate(() => window.vgapan.exitCode), 2);
      assert.deepEqual(page.errors, []);
      await page.close();
    });
  }

  test("the good ones start the dialogue", async () => {
    const page = await openPage(browser, server.url, "seed=18446744073709551615&frames=0&panning=line&map");
    await waitForStatus(page, "dialogue");
    assert.ok(!(await visible(page, "#problem")));
    await page.close();
  });
});

// Frame numbers and page times of the frames presented over at least
// `ms` of page time, with the animation frames counted meanwhile.
async function measure(page, ms) {
  const cdp = devTools ? await page.createCDPSession() : null;
  await cdp?.send("Performance.enable");
  const task = async () => cdp ?
    (await cdp.send("Performance.getMetrics")).metrics.find((m) => m.name === "TaskDuration").value : NaN;
  const taskBefore = await task();
  const result = await page.evaluate((span) => new Promise((resolve) => {
    const first = window.vgapan.frame;
    let animationFrames = 0;
    const tick = () => {
      animationFrames++;
      const last = window.vgapan.frame;
      if (last.at - first.at >= span) resolve({ first, last, animationFrames, ms: performance.now() - first.at });
      else requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  }), ms);
  result.busy = (await task() - taskBefore) / (result.ms / 1000);
  await cdp?.detach();
  return result;
}

describe("pacing", () => {
  for (const [mode, answer, hz] of [["0Dh", "1", 70.086], ["12h", "3", 59.94]]) {
    test(`mode ${mode} runs at ${hz} Hz over three seconds at 60 frames a second`, async () => {
      const page = await openPage(browser, server.url, `seed=2&answers=${encodeURIComponent(`,,,,,,${answer}`)}`);
      await waitForStatus(page, "running");
      await page.waitForFunction(() => window.vgapan.frame !== null);
      const m = await measure(page, 3000);
      const rate = ((m.last.number - m.first.number) * 1000) / (m.last.at - m.first.at);
      const fps = (m.animationFrames * 1000) / m.ms;
      console.log(`# pacing ${mode}: ${rate.toFixed(3)} Hz emulated (${hz}), page at ${fps.toFixed(1)} fps, ` +
        (devTools ? `main thread busy ${(100 * m.busy).toFixed(1)} %` : "main thread busy not measured here"));
      assert.ok(Math.abs(fps - 60) < 3, `the page ran at ${fps} frames a second, not 60`);
      assert.ok(Math.abs(rate / hz - 1) < 0.01, `${rate} Hz is not within 1 % of ${hz} Hz`);
      await page.close();
    });
  }
});

describe("a hidden tab", () => {
  // Frozen, as a browser freezes a background tab: no script runs, timers
  // wait. When it comes back the demo goes on from where it was.
  test("a frozen page does not make up for the frozen time", chromiumOnly, async () => {
    const page = await runningPage("seed=4");
    const cdp = await page.createCDPSession();
    const before = await page.evaluate(async () => ({ frame: window.vgapan.frame.number,
      demo: JSON.parse(await window.vgapan.state()).frames, at: performance.now(), dropped: window.vgapan.droppedMs() }));
    await cdp.send("Page.setWebLifecycleState", { state: "frozen" });
    const FROZEN_MS = 1500;
    await new Promise((r) => setTimeout(r, FROZEN_MS));
    await cdp.send("Page.setWebLifecycleState", { state: "active" });
    // Active again is not yet shown: the tab comes to the front.
    await cdp.send("Emulation.setFocusEmulationEnabled", { enabled: true });
    // Some frames after coming back.
    await page.waitForFunction((n) => window.vgapan.frame.number > n + 20, {}, before.frame);
    const back = await page.evaluate(async () => ({ frame: window.vgapan.frame.number,
      demo: JSON.parse(await window.vgapan.state()).frames, at: performance.now(), dropped: window.vgapan.droppedMs() }));
    const shownMs = back.at - before.at - (back.dropped - before.dropped);
    // At most the frames of the time shown, give or take a few; never the frozen time's.
    const HZ = 70.086;
    assert.ok(back.dropped - before.dropped >= FROZEN_MS - 300, `only ${back.dropped - before.dropped} ms dropped`);
    assert.ok(back.frame - before.frame <= (shownMs * HZ) / 1000 + 5,
      `${back.frame - before.frame} frames in ${shownMs} ms shown`);
    assert.ok(back.demo - before.demo <= back.frame - before.frame + 2);
    await cdp.detach();
    await page.close();
  });

  // Hidden, as the tab behind another, whose timers still run (slowly): the
  // page's own visibility is what the clock follows. Simulated here, as
  // headless Chromium has no tab in front of another.
  test("a hidden page waits and goes on when shown", async () => {
    const page = await runningPage("seed=4");
    const setHidden = (hidden) => page.evaluate((h) => {
      Object.defineProperty(document, "hidden", { configurable: true, get: () => h });
      Object.defineProperty(document, "visibilityState", { configurable: true, get: () => (h ? "hidden" : "visible") });
      document.dispatchEvent(new Event("visibilitychange"));
    }, hidden);
    await setHidden(true);
    const hidden = await page.evaluate(() => window.vgapan.frame.number);
    // A second of page time while hidden: at most the frame under way comes.
    await page.evaluate(() => new Promise((r) => setTimeout(r, 1000)));
    const stillHidden = await page.evaluate(() => window.vgapan.frame.number);
    assert.ok(stillHidden - hidden <= 1, `${stillHidden - hidden} frames while hidden`);
    await setHidden(false);
    await page.waitForFunction((n) => window.vgapan.frame.number > n + 10, {}, stillHidden);
    await page.close();
  });
});

describe("watching the VGA work", () => {
  const frameNumber = (page) => page.evaluate(() => window.vgapan.frame.number);
  const pageWait = (page, ms) => page.evaluate((t) => new Promise((r) => setTimeout(r, t)), ms);

  test("Pause stops the frame number, Step advances it by one, Resume goes on", async () => {
    const page = await runningPage("seed=3");
    await page.click("#pause");
    assert.equal(await page.$eval("#pause", (b) => b.textContent), "Resume");
    await pageWait(page, 100); // the frame under way may still come
    const paused = await frameNumber(page);
    await pageWait(page, 500);
    assert.equal(await frameNumber(page), paused);
    for (let i = 1; i <= 3; i++) {
      await page.click("#step");
      await page.waitForFunction((n) => window.vgapan.frame.number === n, {}, paused + i);
      await pageWait(page, 150);
      assert.equal(await frameNumber(page), paused + i);
    }
    await page.click("#pause");
    assert.equal(await page.$eval("#pause", (b) => b.textContent), "Pause");
    await page.waitForFunction((n) => window.vgapan.frame.number > n + 10, {}, paused + 3);
    assert.ok(await page.$eval("#step", (b) => b.disabled));
    await page.close();
  });

  test("at a quarter of real time the demo runs at a quarter of its refresh", async () => {
    const page = await runningPage("seed=3");
    await page.select("#speed", String(1 / 4));
    await pageWait(page, 200);
    const m = await measure(page, 2000);
    const rate = ((m.last.number - m.first.number) * 1000) / (m.last.at - m.first.at);
    assert.ok(Math.abs(rate / (70.086 / 4) - 1) < 0.05, `${rate} Hz`);
    await page.close();
  });

  test("the panning latch is switched while the demo runs, and the panel and address say so", async () => {
    const page = await runningPage("seed=3");
    assert.match(await page.$eval("#p-latch", (e) => e.textContent), /each frame/);
    await page.click("#per-line");
    assert.match(await page.$eval("#p-latch", (e) => e.textContent), /each line \(panning=line\)/);
    assert.match(await page.evaluate(() => location.search), /panning=line/);
    const frame = await frameNumber(page);
    await page.waitForFunction((n) => window.vgapan.frame.number > n + 5, {}, frame);
    await page.click("#per-line");
    assert.match(await page.$eval("#p-latch", (e) => e.textContent), /each frame/);
    await page.close();
  });

  test("Fullscreen puts the picture on the whole screen", async () => {
    const page = await runningPage("seed=3");
    await page.click("#fullscreen");
    await page.waitForFunction(() => document.fullscreenElement?.id === "display");
    assert.equal(await page.evaluate(() => window.vgapan.status), "running");
    await page.close();
  });
});

describe("on a phone", () => {
  test("answers typed with the soft keyboard run the demo, in the phone's layout, and a tap ends it", async () => {
    const page = await browser.newPage();
    await page.setViewport({ width: 390, height: 844, isMobile: true, hasTouch: true });
    const errors = [];
    page.on("pageerror", (e) => errors.push(String(e)));
    await page.goto(`${server.url}?seed=6`);
    await waitForStatus(page, "dialogue");
    await page.waitForFunction(() => document.getElementById("screen").textContent.includes("step rate"));
    await page.tap("#screen");
    assert.equal(await page.evaluate(() => document.activeElement.id), "answer");
    // The question as large as a phone reads, not the 80-column screen's 8 px.
    const question = await page.$eval("#question", (e) => ({ text: e.textContent, px: parseFloat(getComputedStyle(e).fontSize) }));
    assert.match(question.text, /Enter step rate/);
    assert.ok(question.px >= 14, `${question.px} px`);
    // Text as a soft keyboard inserts it, with no key codes (in Chromium, Input.insertText).
    // WebDriver BiDi inserts one character a call.
    const insert = async (text) => { for (const c of text) await page.keyboard.sendCharacter(c); };
    // Typed, one taken back with Backspace, then Enter, as a phone's keyboard does.
    for (const answer of ["45", "9", "8", "", "4"]) {
      if (answer) await insert(answer);
      if (answer === "45") await page.keyboard.press("Backspace");
      await page.keyboard.press("Enter");
    }
    await page.waitForFunction(() => document.getElementById("question").textContent.includes("traces"));
    await insert("y");
    await page.waitForFunction(() => document.getElementById("question").textContent.includes("Which mode"));
    await insert("2");
    await page.keyboard.press("Enter");
    await waitForStatus(page, "running");
    await page.waitForFunction(() => window.vgapan.framesDrawn > 10);
    assert.match(await page.evaluate(() => location.search), /answers=4,9,8,,4,y,2/);
    // The picture takes the width in its 4:3 shape; the panel is under it.
    const box = await page.evaluate(() => {
      const r = (id) => document.getElementById(id).getBoundingClientRect().toJSON();
      return { picture: r("picture"), panel: r("panel"), soft: document.activeElement.id };
    });
    assert.ok(box.picture.width >= 370, `${box.picture.width} px wide`);
    assert.ok(Math.abs(box.picture.width / box.picture.height - 4 / 3) < 0.02);
    assert.ok(box.panel.top >= box.picture.bottom);
    assert.notEqual(box.soft, "answer", "the soft keyboard stays up after the dialogue");
    await mkdir(shots, { recursive: true });
    await page.screenshot({ path: join(shots, "phone.png") });
    await page.tap("#picture");
    await waitForStatus(page, "ended");
    assert.equal(await page.evaluate(() => window.vgapan.exitCode), 0);
    assert.deepEqual(errors, []);
    await page.close();
  });
});

describe("how the page looks", () => {
  test("a screenshot during the demo, with the map", async () => {
    const page = await runningPage("seed=42&map");
    await page.waitForFunction(() => window.vgapan.framesDrawn > 60);
    await mkdir(shots, { recursive: true });
    await page.screenshot({ path: join(shots, "demo.png") });
    assert.ok(await visible(page, "#picture"));
    assert.ok(await visible(page, "#map"));
    const panel = await page.$eval("#panel", (e) => e.innerText);
    assert.match(panel, /CRTC start address\s+[0-9A-F]{4}h/);
    assert.match(panel, /refresh\s+\d+\.\d\d Hz/);
    await page.close();
  });

  test("the dialogue's text screen", async () => {
    const page = await openPage(browser, server.url, "seed=42");
    await waitForStatus(page, "dialogue");
    await page.keyboard.type("4");
    await page.waitForFunction(() => document.getElementById("screen").textContent.includes("[3]: 4"));
    await mkdir(shots, { recursive: true });
    await page.screenshot({ path: join(shots, "dialogue.png") });
    const text = await page.$eval("#screen", (e) => e.textContent);
    assert.match(text, /^VGA panning demonstration/);
    await page.close();
  });
});
