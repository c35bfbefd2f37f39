// The page's figures in headless Chromium, each the median of several runs
// (the default answers in the address but 20 slugs, mode 0Dh, --seed=1):
//   first_picture_ms  navigation to the first graphics frame drawn (5 runs)
//   first_picture_kb  the files loaded by then, each as gzip -9 makes it
//                     (the server sends them uncompressed), in KB of 1000
//   busy_percent      the main thread's busy share over 5 s of the demo
//                     (DevTools TaskDuration; ROUNDS runs, 3 unless given)
// One name=value line each, then the files of the first picture.
//   node bench/page_figures.mjs SITE [ROUNDS]
import { launchBrowser, openPage, waitForStatus } from "../tests/web/browser.mjs";
import { serveSite } from "../tests/web/server.mjs";
import { mainThreadBusyPercent } from "../tests/web/busy.mjs";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { gzipSync } from "node:zlib";

const site = process.argv[2];
const rounds = Number(process.argv[3] ?? 3);
const median = (values) => {
  const v = [...values].sort((a, b) => a - b);
  const m = Math.floor(v.length / 2);
  return v.length % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
};
const gzipped = new Map();
const gzipSize = (file) => {
  if (!gzipped.has(file)) gzipped.set(file, gzipSync(readFileSync(join(site, file)), { level: 9 }).length);
  return gzipped.get(file);
};

const server = await serveSite(site);
const browser = await launchBrowser();
try {
  const query = `seed=1&answers=${encodeURIComponent(",,,,20,,1")}`;
  const firsts = [];
  let files = [];
  for (let i = 0; i < 5; i++) {
    const page = await openPage(browser, server.url, query);
    await page.waitForFunction(() => window.vgapan.firstPictureAt !== null, { timeout: 60000 });
    const loaded = await page.evaluate(() => {
      const at = window.vgapan.firstPictureAt;
      return performance.getEntriesByType("navigation").concat(performance.getEntriesByType("resource"))
        .filter((e) => e.responseEnd <= at)
        .map((e) => new URL(e.name).pathname.replace(/^\/$/, "/index.html").slice(1));
    });
    // performance.now() counts from the start of the navigation.
    firsts.push(await page.evaluate(() => window.vgapan.firstPictureAt));
    files = [...new Set(loaded)].sort();
    await page.close();
  }
  const bytes = files.reduce((sum, f) => sum + gzipSize(f), 0);

  const busy = [];
  for (let i = 0; i < rounds; i++) {
    const page = await openPage(browser, server.url, query);
    await waitForStatus(page, "running");
    busy.push(await mainThreadBusyPercent(page));
    await page.close();
  }

  console.log(`first_picture_ms=${median(firsts).toFixed(1)}`);
  console.log(`first_picture_runs=${firsts.map((v) => v.toFixed(0)).join(", ")}`);
  console.log(`first_picture_kb=${(bytes / 1000).toFixed(1)}`);
  console.log(`busy_percent=${median(busy).toFixed(2)}`);
  console.log(`busy_runs=${busy.map((v) => v.toFixed(1)).join(", ")}`);
  console.log(`first_picture_files=${files.map((f) => `${f} ${gzipSize(f)}`).join(", ")}`);
} finally {
  await browser.close();
  server.close();
}
