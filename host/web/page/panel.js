// The panel beside the picture: what the VGA is doing in the frame shown.
import { viewPosition } from "./canvas.js";

export const hex = (v, digits) => v.toString(16).toUpperCase().padStart(digits, "0") + "h";

const SHOWN_EVERY_MS = 100;

// The refresh rate measured over the last second, from each frame presented
// (in the worker, beside the program).
export class RefreshRate {
  constructor() { this.reset(); }
  reset() {
    this.hz = 0;
    this.samples = [];
  }
  presented(f) {
    const samples = this.samples;
    samples.push([f.number, f.at]);
    while (samples.length > 2 && f.at - samples[0][1] > 1000) samples.shift();
    const [n0, t0] = samples[0];
    if (f.at > t0 + 250) this.hz = ((f.number - n0) * 1000) / (f.at - t0);
  }
}

export class Panel {
  constructor($) {
    this.$ = $;
    this.shownAt = -Infinity;
  }
  mode(m) {
    this.$("p-mode").textContent = m.graphics
      ? `${hex(m.mode, 2)}, ${m.width}×${m.height}, ${m.hz.toFixed(3)} Hz` : `${hex(m.mode, 2)}, text`;
  }
  // The frame on the canvas, with the refresh rate (`hz`) when it was drawn:
  // at most ten times a second while the demo runs (no one reads figures
  // faster, and each change costs the browser a layout and a paint of the
  // panel), every frame when `now` (paused, stepping).
  show(f, now = false) {
    const at = performance.now();
    if (!now && at - this.shownAt < SHOWN_EVERY_MS) return;
    this.shownAt = at;
    const { x, y } = viewPosition(f);
    this.set("p-start", `${hex(f.startAddress, 4)} (${f.startAddress})`);
    this.set("p-pan", String(f.pelPanning));
    this.set("p-view", `${x}, ${y}`);
    this.set("p-frame", String(f.number));
    this.set("p-rate", f.hz ? `${f.hz.toFixed(2)} Hz` : "–");
  }
  set(id, text) {
    const node = this.$(id).firstChild;
    if (node && node.nodeType === Node.TEXT_NODE) {
      if (node.data !== text) node.data = text;
    } else {
      this.$(id).textContent = text;
    }
  }
  // Back in text mode: no frame to describe.
  ended() {
    for (const id of ["p-start", "p-pan", "p-view", "p-frame", "p-rate"]) this.$(id).textContent = "–";
    this.$("p-mode").textContent = "03h, text";
  }
}
