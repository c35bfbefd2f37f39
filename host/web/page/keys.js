// Keys typed on the page, for the emulated keyboard: character keys as the
// bytes a terminal sends for them (UTF-8), editing and function keys as a
// zero and the PC scan code.
import { CURSOR_KEYS, FUNCTION_KEYS } from "./scan_codes.js";

// The keys with a character code of their own, and their scan codes.
const CHARACTER_KEYS = { Enter: [13, 0x1c], Backspace: [8, 0x0e], Tab: [9, 0x0f], Escape: [27, 0x01] };

// The queue the program reads (Module.vgapanKeys).
export class PageKeys {
  constructor() {
    this.queue = [];
    this.wakers = [];
    this.encoder = new TextEncoder();
  }
  push(ascii, scan) {
    this.queue.push(ascii | (scan << 8));
    this.wake();
  }
  pushText(text) {
    for (const byte of this.encoder.encode(text)) this.push(byte, 0);
  }
  // Called by the program: the next key as ascii | scan << 8, -1 when there is none.
  next() { return this.queue.length ? this.queue.shift() : -1; }
  // Called by the program: resolves when a key comes or `timeoutMs` has passed.
  waitForKey(timeoutMs) {
    if (this.queue.length) return Promise.resolve();
    return new Promise((wake) => {
      const timer = setTimeout(wake, timeoutMs);
      this.wakers.push(() => { clearTimeout(timer); wake(); });
    });
  }
  wake() { for (const wake of this.wakers.splice(0)) wake(); }
}

// The browser's and the system's own keys, which the page leaves to them:
// reload, the address bar, find, tabs and windows, full screen, the
// developer tools, zoom, and Tab, which moves between the page's controls.
// Ctrl+C and Ctrl+Break stay the program's.
const BROWSER_KEYS = new Set(["F5", "F11", "F12", "Tab"]);
const BROWSER_CTRL_KEYS = new Set([..."rlftwnqpsodhjkgu0123456789+-=", "Tab", "PageUp", "PageDown"]);

export function forBrowser(event) {
  if (BROWSER_KEYS.has(event.key)) return true;
  if (!(event.ctrlKey || event.metaKey)) return false;
  // Ctrl+Shift+I, Ctrl+Shift+T and the like are all the browser's.
  if (event.shiftKey && event.key.length === 1) return true;
  return BROWSER_CTRL_KEYS.has(event.key.length === 1 ? event.key.toLowerCase() : event.key);
}

// Whether a keydown is for one of the page's controls (a button, the speed
// list, a link, the typing field): the keys that work those are theirs.
const CONTROL_KEYS = new Set([" ", "Enter", "ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight",
  "Home", "End", "PageUp", "PageDown", "Escape"]);

export function forControl(event) {
  const target = event.target;
  if (!(target instanceof Element) || !target.closest("button, select, a[href], input, textarea")) return false;
  return CONTROL_KEYS.has(event.key) || target.closest("input, textarea") !== null;
}

// The PC keys for a keydown, as [ascii, scan] pairs; null when it is not one.
export function pcKeys(event, encoder = new TextEncoder()) {
  if (event.metaKey || event.altKey) return null;
  if (CHARACTER_KEYS[event.key] && !event.ctrlKey) return [CHARACTER_KEYS[event.key]];
  const cursor = CURSOR_KEYS[event.key];
  if (cursor) return [[0, event.ctrlKey ? cursor.ctrl : cursor.plain]];
  const fn = FUNCTION_KEYS[event.key];
  if (fn) return [[0, event.ctrlKey ? fn.ctrl : event.shiftKey ? fn.shift : fn.plain]];
  if (event.ctrlKey && /^[a-z]$/i.test(event.key)) {
    // Ctrl+C is 3, the break, as a terminal sends it.
    const code = event.key.toLowerCase().charCodeAt(0) - 96;
    return [[code, code === 3 ? 0x2e : 0]];
  }
  if (!event.ctrlKey && [...event.key].length === 1)
    return [...encoder.encode(event.key)].map((byte) => [byte, 0]);
  return null;
}
