// The browser, headless Chromium (over the DevTools protocol) or Firefox
// (over WebDriver BiDi), as VGAPAN_BROWSER says, and the page in it.
import puppeteer from "puppeteer-core";
import { existsSync } from "node:fs";

export const engine = process.env.VGAPAN_BROWSER ?? "chromium";
// What only the DevTools protocol gives (CPU figures, freezing a page,
// turning scripts off, the accessibility tree): tests of it skip elsewhere.
export const devTools = engine === "chromium";
export const chromiumOnly = devTools ? {} : { skip: "needs the DevTools protocol, which only Chromium has" };

const CHROMIUM = ["/usr/bin/chromium-headless-shell", "/usr/lib/chromium/headless_shell", "/usr/bin/chromium"];
const FIREFOX = ["/usr/bin/firefox-esr", "/usr/bin/firefox"];

export async function launchBrowser() {
  if (engine === "firefox") {
    const executablePath = process.env.VGAPAN_FIREFOX ?? FIREFOX.find((p) => existsSync(p));
    if (!executablePath) throw new Error(`no Firefox found (tried ${FIREFOX.join(", ")})`);
    return puppeteer.launch({
      browser: "firefox",
      executablePath,
      headless: true,
      defaultViewport: { width: 1280, height: 800 },
    });
  }
  const executablePath = process.env.VGAPAN_CHROMIUM ?? CHROMIUM.find((p) => existsSync(p));
  if (!executablePath) throw new Error(`no Chromium found (tried ${CHROMIUM.join(", ")})`);
  return puppeteer.launch({
    executablePath,
    headless: "shell",
    // The tests run as root in CI containers, where Chromium's sandbox cannot start.
    args: ["--no-sandbox", "--window-size=1280,800"],
    defaultViewport: { width: 1280, height: 800 },
  });
}

// A new tab at the page with `query`, its script errors collected.
export async function openPage(browser, siteUrl, query = "") {
  const page = await browser.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  page.on("console", (m) => { if (m.type() === "error") errors.push(m.text()); });
  await page.goto(siteUrl + (query ? `?${query}` : ""));
  page.errors = errors;
  return page;
}

export function waitForStatus(page, status, timeout = 60000) {
  return page.waitForFunction((s) => window.vgapan && window.vgapan.status === s, { timeout }, status);
}

// The answers typed as a person types them: Enter after each, but the
// traces question takes its key alone.
// `first` is the question the first of them answers.
export async function typeAnswers(page, answers, first = 0) {
  for (const [i, answer] of answers.entries()) {
    if (answer !== "") await page.keyboard.type(answer);
    if (first + i !== 5 || answer === "") await page.keyboard.press("Enter");
  }
}
