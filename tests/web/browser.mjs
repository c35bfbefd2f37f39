// Headless Chromium and the page in it.
import puppeteer from "puppeteer-core";
import { existsSync } from "node:fs";

const CANDIDATES = ["/usr/bin/chromium-headless-shell", "/usr/lib/chromium/headless_shell",
  "/usr/bin/chromium"];

export async function launchBrowser() {
  const executablePath = process.env.VGAPAN_CHROMIUM ?? CANDIDATES.find((p) => existsSync(p));
  if (!executablePath) throw new Error(`no Chromium found (tried ${CANDIDATES.join(", ")})`);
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
