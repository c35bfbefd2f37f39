// The page in headless Chromium against the native build. VGAPAN_SITE is the
// built site, VGAPAN_NATIVE the native vgapan.
import assert from "node:assert/strict";
import { after, before, describe, test } from "./timed.mjs";
import { mkdir, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { launchBrowser, openPage, typeAnswers, waitForStatus } from "./browser.mjs";
import { nativeRun } from "./native.mjs";
import { decodeGif } from "./gif.mjs";
import { decodePalettePng } from "./png.mjs";
import { serveSite } from "./server.mjs";

const site = process.env.VGAPAN_SITE;
const native = process.env.VGAPAN_NATIVE;
const shots = process.env.VGAPAN_SHOTS ?? join(site, "..", "screenshots");
let browser;
let server;

before(async () => {
  assert.ok(site && native, "VGAPAN_SITE and VGAPAN_NATIVE must be set (scripts/web.sh test)");
  server = await serveSite(site);
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  server?.close();
});

async function pageDumps(page) {
  return page.evaluate(async () => ({
    state: await window.vgapan.state(),
    vram: Array.from(await window.vgapan.vram()),
    png: await window.vgapan.lastFrame(),
    exitCode: window.vgapan.exitCode,
  }));
}

function pngFromDataUrl(url) {
  assert.match(url, /^data:image\/png;base64,/);
  return Buffer.from(url.slice(url.indexOf(",") + 1), "base64");
}

async function assertSameAsNative(page, run) {
  await waitForStatus(page, "ended");
  const got = await pageDumps(page);
  const want = await nativeRun(native, run);
  assert.equal(got.exitCode, 0);
  assert.equal(got.state, want.state);
  assert.ok(Buffer.from(got.vram).equals(want.vram), "vram() differs from --dump-vram");
  // Compressed by another encoder, so compared as images.
  const image = decodePalettePng(pngFromDataUrl(got.png));
  const wanted = decodePalettePng(want.png);
  for (const field of ["width", "height", "bitDepth", "colourType", "palette"])
    assert.equal(image[field], wanted[field], field);
  assert.ok(image.indices.equals(wanted.indices), "lastFrame() pixels differ from --screenshot");
  assert.deepEqual(page.errors, []);
}

// seed, frames, the seven answers; what each run shows.
const RUNS = [
  { name: "mode 0Dh", seed: 42, frames: 300, answers: ["3", "7", "6", "10", "20", "n", "1"] },
  { name: "mode 10h", seed: 7, frames: 250, answers: ["2", "9", "8", "12", "8", "n", "2"] },
  { name: "mode 12h", seed: 1234, frames: 200, answers: ["5", "12", "10", "30", "4", "n", "3"] },
  { name: "traces", seed: 99, frames: 400, answers: ["4", "5", "5", "20", "12", "y", "2"] },
  // Empty, out of range and malformed answers all fall back to the defaults.
  { name: "defaults", seed: 5, frames: 150, answers: ["", "0", "x7", "", "99", "", "4"] },
];

describe("typed answers give the native build's dumps", () => {
  for (const run of RUNS) {
    test(run.name, async () => {
      const page = await openPage(browser, server.url, `seed=${run.seed}&frames=${run.frames}`);
      await waitForStatus(page, "dialogue");
      await typeAnswers(page, run.answers);
      await assertSameAsNative(page, run);
      await page.close();
    });
  }

  test("answers in the address, a comma within one escaped", async () => {
    const run = { seed: 3, frames: 120, answers: ["2,5", "", "8", "", "", "y", "3"] };
    const answers = encodeURIComponent(run.answers.map((a) => a.replace(/\\/g, "\\\\").replace(/,/g, "\\,")).join(","));
    const page = await openPage(browser, server.url, `seed=${run.seed}&frames=${run.frames}&answers=${answers}`);
    await assertSameAsNative(page, run);
    await page.close();
  });
});

test("a run paused and stepped frame by frame gives the dumps of a straight run", async () => {
  const run = { seed: 11, frames: 40, answers: ["3", "7", "6", "10", "20", "n", "1"] };
  const page = await openPage(browser, server.url,
    `seed=${run.seed}&frames=${run.frames}&answers=${encodeURIComponent(run.answers.join(","))}`);
  await waitForStatus(page, "running");
  await page.evaluate(() => window.vgapan.pause());
  let steps = 0;
  while ((await page.evaluate(() => window.vgapan.status)) === "running" && steps < 2 * run.frames) {
    const n = await page.evaluate(() => window.vgapan.frame?.number ?? -1);
    await page.click("#step");
    await page.waitForFunction((k) => window.vgapan.status !== "running" || (window.vgapan.frame?.number ?? -1) > k, {}, n);
    steps++;
  }
  assert.ok(steps > run.frames / 2, `${steps} steps`);
  await assertSameAsNative(page, run);
  await page.close();
});

test("the port log shows the frame's port accesses as the native --trace-io writes them", async () => {
  const run = { seed: 21, frames: 400, answers: ["3", "7", "6", "10", "20", "n", "1"] };
  const page = await openPage(browser, server.url, `seed=${run.seed}&frames=${run.frames}`);
  await waitForStatus(page, "dialogue");
  await page.click("#port-log summary");
  await typeAnswers(page, run.answers);
  await waitForStatus(page, "running");
  await page.waitForFunction(() => window.vgapan.frame?.number > 30);
  await page.evaluate(() => window.vgapan.pause());
  // The panel is drawn at the next animation frame.
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  const { frame, accesses, shown } = await page.evaluate(async () => ({
    frame: window.vgapan.frame.number,
    accesses: await window.vgapan.portLog(),
    shown: document.getElementById("port-lines").textContent,
  }));
  await page.close();
  const want = (await nativeRun(native, run, { trace: "--trace-io" })).trace.toString()
    .split("\n").filter((line) => line.startsWith(`${frame} `));
  assert.ok(want.length > 10, `${want.length} native lines for frame ${frame}`);
  assert.deepEqual(accesses.map((a) => `${a.frame} ${a.port} ${a.direction} ${a.value}`), want);
  // Grouped: the retrace wait counted, the start address and pel panning written.
  assert.match(shown, new RegExp(`^frame ${frame}: ${want.length} port accesses`));
  assert.match(shown, /3DAh read ×\d+ \(waiting for retrace\)/);
  assert.match(shown, /3D4h←0Ch 3D5h←[0-9A-F]{2}h/);
  assert.match(shown, /3C0h←33h 3C0h←0[0-7]h/);
});

test("Record gives the native --record's animation: the same images, palettes and delays", async () => {
  // Mode 0Dh with traces, whose frames change every sample, and a run long
  // enough for equal samples in a row (the end's still picture).
  const run = { seed: 13, frames: 150, answers: ["4", "5", "5", "20", "6", "y", "1"] };
  const page = await openPage(browser, server.url, `seed=${run.seed}&frames=${run.frames}`);
  await waitForStatus(page, "dialogue");
  // Pressed in the dialogue, it records from the demo's first frame, as --record does.
  await page.click("#record");
  assert.equal(await page.$eval("#record", (b) => b.textContent), "Stop recording");
  // Back to the screen: Enter on the focused button would press it.
  await page.focus("#screen");
  await typeAnswers(page, run.answers);
  await waitForStatus(page, "ended");
  const bytes = await page.evaluate(async () => Array.from(new Uint8Array(await window.vgapan.recording.arrayBuffer())));
  assert.equal(await page.$eval("#record", (b) => b.textContent), "Record");
  await page.close();
  const got = decodeGif(Buffer.from(bytes));
  const want = decodeGif((await nativeRun(native, run, { gif: "--record" })).gif);
  assert.deepEqual([got.width, got.height], [want.width, want.height]);
  assert.ok(want.frames.length > 20, `${want.frames.length} images`);
  assert.deepEqual(got.frames.map((f) => f.delay), want.frames.map((f) => f.delay));
  for (const [i, frame] of want.frames.entries()) {
    assert.equal(got.frames[i].palette, frame.palette, `image ${i}: palette`);
    assert.ok(got.frames[i].rgb.equals(frame.rgb), `image ${i}: pixels`);
  }
});

describe("the address shares the run", () => {
  test("after the dialogue it holds the seed and answers, and loading it repeats the run", async () => {
    const page = await openPage(browser, server.url, "frames=90");
    await waitForStatus(page, "dialogue");
    // Line editing, an answer with a comma and the traces key as typed.
    await page.keyboard.type("24");
    await page.keyboard.press("Backspace");
    await page.keyboard.press("Enter");
    await typeAnswers(page, ["9", "8,1", "", "4", "Y", "2"], 1);
    await waitForStatus(page, "running");
    const search = new URLSearchParams(await page.evaluate(() => location.search));
    assert.match(search.get("seed"), /^\d+$/);
    assert.equal(search.get("answers"), "2,9,8\\,1,,4,y,2");
    assert.equal(search.get("frames"), "90");
    assert.equal(await page.$eval("#p-seed", (e) => e.textContent), search.get("seed"));
    await waitForStatus(page, "ended");
    const first = await page.evaluate(() => window.vgapan.state());
    await page.close();
    const again = await openPage(browser, server.url, search.toString());
    await waitForStatus(again, "ended");
    assert.equal(await again.evaluate(() => window.vgapan.state()), first);
    await again.close();
  });

  test("Copy link copies the address", async () => {
    const page = await openPage(browser, server.url, `seed=5&answers=${encodeURIComponent(",,,,,,")}`);
    await waitForStatus(page, "running");
    await page.evaluate(() => {
      navigator.clipboard.writeText = async (text) => { window.copied = text; };
    });
    await page.click("#copy-link");
    await page.waitForFunction(() => window.copied !== undefined);
    assert.equal(await page.evaluate(() => window.copied), await page.evaluate(() => location.href));
    assert.match(await page.evaluate(() => location.search), /seed=5&answers=,,,,,,$/);
    assert.equal(await page.evaluate(() => window.vgapan.status), "running");
    await page.close();
  });
});
