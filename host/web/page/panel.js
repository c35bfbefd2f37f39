// The panel beside the picture: what the VGA is doing in the frame shown.
import { viewPosition } from "./canvas.js";

export const hex = (v, digits) => v.toString(16).toUpperCase().padStart(digits, "0") + "h";

export class Panel {
  constructor($) {
    this.$ = $;
    this.refresh = { hz: 0, samples: [] };
  }
  mode(m) {
    this.refresh = { hz: 0, samples: [] };
    this.$("p-mode").textContent = m.graphics
      ? `${hex(m.mode, 2)}, ${m.width}×${m.height}, ${m.hz.toFixed(3)} Hz` : `${hex(m.mode, 2)}, text`;
  }
  // Each frame presented, for the refresh rate measured over the last second.
  presented(f) {
    const samples = this.refresh.samples;
    samples.push([f.number, f.at]);
    while (samples.length > 2 && f.at - samples[0][1] > 1000) samples.shift();
    const [n0, t0] = samples[0];
    if (f.at > t0 + 250) this.refresh.hz = ((f.number - n0) * 1000) / (f.at - t0);
  }
  // The frame on the canvas.
  show(f) {
    const $ = this.$;
    $("p-start").textContent = `${hex(f.startAddress, 4)} (${f.startAddress})`;
    $("p-pan").textContent = String(f.pelPanning);
    const { x, y } = viewPosition(f);
    $("p-view").textContent = `${x}, ${y}`;
    $("p-frame").textContent = String(f.number);
    $("p-rate").textContent = this.refresh.hz ? `${this.refresh.hz.toFixed(2)} Hz` : "–";
  }
  // Back in text mode: no frame to describe.
  ended() {
    for (const id of ["p-start", "p-pan", "p-view", "p-frame", "p-rate"]) this.$(id).textContent = "–";
    this.$("p-mode").textContent = "03h, text";
  }
}
