// The page's figures in headless Chromium: navigation to the first picture
// and the main thread's busy share while the demo runs.
//   node tests/web/figures.mjs SITE
import { launchBrowser, openPage, waitForStatus } from "./browser.mjs";
import { serveSite } from "./server.mjs";
import { mainThreadBusyPercent } from "./busy.mjs";

const server = await serveSite(process.argv[2]);
const browser = await launchBrowser();
try {
  // The default answers in the address: the first picture comes without typing.
  const query = `seed=1&answers=${encodeURIComponent(",,,,20,,1")}`;
  const firsts = [];
  for (let i = 0; i < 5; i++) {
    const page = await openPage(browser, server.url, query);
    await page.waitForFunction(() => window.vgapan.firstPictureAt !== null);
    // performance.now() counts from the start of the navigation.
    firsts.push(await page.evaluate(() => window.vgapan.firstPictureAt));
    await page.close();
  }
  firsts.sort((a, b) => a - b);
  console.log(`navigation to first picture  ${firsts[2].toFixed(0)} ms median of 5 ` +
    `(${firsts[0].toFixed(0)} to ${firsts[4].toFixed(0)}; target <= 500 ms)`);

  const page = await openPage(browser, server.url, query);
  await waitForStatus(page, "running");
  const busy = await mainThreadBusyPercent(page);
  console.log(`main thread busy             ${busy.toFixed(1)} % ` +
    "of 5 s, mode 0Dh, 20 slugs (DevTools TaskDuration; target <= 5 %)");
} finally {
  await browser.close();
  server.close();
}
