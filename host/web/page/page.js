// The page around the emulated PC: its clock, its text screen and canvas,
// its keyboard, the panel beside the picture, and window.vgapan for scripts.
"use strict";

const COLUMNS = 80;
const ROWS = 25;
const EXIT_USAGE = 2;

// The page's side of the emulated clock. Emulated time moves only as the
// machine waits; a wait ends once performance.now(), less the time dropped,
// has reached it. Waits sleep on timers, never spin, and do not end while
// the page is hidden. When the page is further behind than a host hiccup
// explains (it was hidden or frozen, or stalled), the lag is dropped, so
// that the demo goes on from where it was instead of racing through frames.
const LAG_DROPPED_MS = 250;

class PageClock {
  constructor() {
    this.offset = performance.now();
    this.droppedMs = 0;
    this.showers = [];
    document.addEventListener("visibilitychange", () => {
      if (!document.hidden) for (const wake of this.showers.splice(0)) wake();
    });
  }
  start() { this.offset = performance.now(); }
  emulatedNow() { return performance.now() - this.offset; }
  async sleepUntil(ms) {
    for (;;) {
      if (document.hidden) {
        await new Promise((wake) => this.showers.push(wake));
        continue;
      }
      const behind = this.emulatedNow() - ms;
      if (behind >= 0) {
        if (behind > LAG_DROPPED_MS) {
          this.offset += behind;
          this.droppedMs += behind;
        }
        return;
      }
      await new Promise((wake) => setTimeout(wake, Math.ceil(-behind)));
    }
  }
}

// Keys typed on the page, for the emulated keyboard: character keys as the
// bytes a terminal sends for them (UTF-8), editing and function keys as a
// zero and the PC scan code.
const SCAN = {
  Enter: [13, 0x1c], Backspace: [8, 0x0e], Tab: [9, 0x0f], Escape: [27, 0x01],
  ArrowUp: [0, 0x48], ArrowDown: [0, 0x50], ArrowLeft: [0, 0x4b], ArrowRight: [0, 0x4d],
  Home: [0, 0x47], End: [0, 0x4f], PageUp: [0, 0x49], PageDown: [0, 0x51],
  Insert: [0, 0x52], Delete: [0, 0x53],
  F1: [0, 0x3b], F2: [0, 0x3c], F3: [0, 0x3d], F4: [0, 0x3e], F5: [0, 0x3f],
  F6: [0, 0x40], F7: [0, 0x41], F8: [0, 0x42], F9: [0, 0x43], F10: [0, 0x44],
};

class PageKeys {
  constructor() {
    this.queue = [];
    this.wakers = [];
    this.encoder = new TextEncoder();
  }
  push(ascii, scan) {
    this.queue.push(ascii | (scan << 8));
    for (const wake of this.wakers.splice(0)) wake();
  }
  next() { return this.queue.length ? this.queue.shift() : -1; }
  waitForKey(timeoutMs) {
    if (this.queue.length) return Promise.resolve();
    return new Promise((wake) => {
      const timer = setTimeout(wake, timeoutMs);
      this.wakers.push(() => { clearTimeout(timer); wake(); });
    });
  }
  wake() { for (const wake of this.wakers.splice(0)) wake(); }
  // A keydown: true when it was a key for the PC.
  take(event) {
    if (event.metaKey || event.altKey) return false;
    if (SCAN[event.key] && !event.ctrlKey) {
      this.push(...SCAN[event.key]);
      return true;
    }
    if (event.ctrlKey && /^[a-z]$/i.test(event.key)) {
      // Ctrl+C is 3, the break, as a terminal sends it.
      const code = event.key.toLowerCase().charCodeAt(0) - 96;
      this.push(code, code === 3 ? 0x2e : 0);
      return true;
    }
    if (!event.ctrlKey && [...event.key].length === 1) {
      for (const byte of this.encoder.encode(event.key)) this.push(byte, 0);
      return true;
    }
    return false;
  }
}

// The PC's 80 x 25 text screen, written to as a terminal is.
class TextScreen {
  constructor(element) {
    this.element = element;
    this.decoder = new TextDecoder("utf-8");
    this.clear();
  }
  clear() {
    this.lines = Array.from({ length: ROWS }, () => Array(COLUMNS).fill(" "));
    this.row = 0;
    this.column = 0;
    this.changed();
  }
  newLine() {
    this.column = 0;
    if (++this.row < ROWS) return;
    this.lines.shift();
    this.lines.push(Array(COLUMNS).fill(" "));
    this.row = ROWS - 1;
  }
  write(bytes) {
    for (const c of this.decoder.decode(bytes, { stream: true })) {
      if (c === "\n") this.newLine();
      else if (c === "\r") this.column = 0;
      else if (c === "\b") this.column = Math.max(0, this.column - 1);
      else if (c === "\t") this.column = Math.min(COLUMNS - 1, (this.column + 8) & ~7);
      else if (c >= " ") {
        if (this.column >= COLUMNS) this.newLine();
        this.lines[this.row][this.column++] = c;
      }
    }
    this.changed();
  }
  text() { return this.lines.map((line) => line.join("").trimEnd()).join("\n"); }
  changed() {
    if (this.pending) return;
    this.pending = true;
    requestAnimationFrame(() => this.render());
  }
  render() {
    this.pending = false;
    const escape = (s) => s.replace(/&/g, "&amp;").replace(/</g, "&lt;");
    const html = this.lines.map((line, r) => {
      if (r !== this.row || this.column >= COLUMNS) return escape(line.join(""));
      const text = line.join("");
      return escape(text.slice(0, this.column)) + '<span class="cursor">' +
        escape(text[this.column]) + "</span>" + escape(text.slice(this.column + 1));
    });
    this.element.innerHTML = html.join("\n");
  }
}

function startPage(createModule) {
  const $ = (id) => document.getElementById(id);
  const screen = new TextScreen($("screen"));
  const picture = $("picture");
  const pictureContext = picture.getContext("2d");
  const map = $("map");
  const mapContext = map.getContext("2d");
  const clock = new PageClock();
  const keys = new PageKeys();
  let module = null;
  let pending = null; // the newest frame not yet on the canvas
  let drawQueued = false;
  let refresh = { hz: 0, samples: [] };
  let shownMode = { graphics: false, width: 0, height: 0 };

  const api = {
    status: "loading",
    exitCode: null,
    error: null,
    firstPictureAt: null, // performance.now() of the first graphics frame drawn
    framesDrawn: 0,
    frame: null, // the newest frame presented: number, view and when
    droppedMs: () => clock.droppedMs,
    state: () => module && module.UTF8ToString(module._vgapan_state()),
    vram: () => {
      if (!module) return null;
      const size = module._vgapan_vram_size();
      const at = module._vgapan_vram();
      return at ? module.HEAPU8.slice(at, at + size) : null;
    },
    lastFrame: async () => {
      const blob = await lastFramePng();
      return blob ? blobToDataUrl(blob) : null;
    },
  };
  window.vgapan = api;

  function lastFramePng() {
    if (!module) return Promise.resolve(null);
    const width = module._vgapan_frame_width();
    const height = module._vgapan_frame_height();
    if (!width || !height) return Promise.resolve(null);
    const at = module._vgapan_frame_indices();
    const indices = module.HEAPU8.slice(at, at + width * height);
    const paletteAt = module._vgapan_frame_palette();
    const palette = module.HEAPU8.slice(paletteAt, paletteAt + 48);
    return encodePalettePng(width, height, indices, palette);
  }

  // The largest 4:3 picture (or 80 x 25 screen) the display area holds.
  function fit() {
    const area = $("display").getBoundingClientRect();
    const width = Math.min(area.width, (area.height * 4) / 3) * 0.98;
    picture.style.width = `${Math.floor(width)}px`;
    picture.style.height = `${Math.floor((width * 3) / 4)}px`;
    const fontPx = Math.min(area.width / (COLUMNS * 0.61), area.height / (ROWS * 1.25));
    $("screen").style.fontSize = `${Math.max(8, Math.floor(fontPx))}px`;
  }
  window.addEventListener("resize", fit);

  const hex = (v, digits) => v.toString(16).toUpperCase().padStart(digits, "0") + "h";

  function showPanel(f) {
    $("p-start").textContent = `${hex(f.startAddress, 4)} (${f.startAddress})`;
    $("p-pan").textContent = String(f.pelPanning);
    const x = f.bytesPerLine ? (f.startAddress % f.bytesPerLine) * 8 + f.pelPanning : 0;
    const y = f.bytesPerLine ? Math.floor(f.startAddress / f.bytesPerLine) : 0;
    $("p-view").textContent = `${x}, ${y}`;
    $("p-frame").textContent = String(f.number);
    $("p-rate").textContent = refresh.hz ? `${refresh.hz.toFixed(2)} Hz` : "–";
    f.viewX = x;
    f.viewY = y;
  }

  // Shown at the browser's own pace: only the newest frame is drawn.
  function draw() {
    drawQueued = false;
    const f = pending;
    pending = null;
    if (!f || !module || !shownMode.graphics) return;
    const heap = module.HEAPU8;
    if (picture.width !== f.width || picture.height !== f.height) {
      picture.width = f.width;
      picture.height = f.height;
    }
    const image = new ImageData(new Uint8ClampedArray(heap.buffer, f.pixels, f.width * f.height * 4)
      .slice(), f.width, f.height);
    pictureContext.putImageData(image, 0, 0);
    if (f.map && f.mapWidth && f.mapHeight) {
      if (map.width !== f.mapWidth || map.height !== f.mapHeight) {
        map.width = f.mapWidth;
        map.height = f.mapHeight;
      }
      const mapImage = new ImageData(new Uint8ClampedArray(heap.buffer, f.map,
        f.mapWidth * f.mapHeight * 4).slice(), f.mapWidth, f.mapHeight);
      mapContext.putImageData(mapImage, 0, 0);
      mapContext.strokeStyle = "#fff";
      mapContext.lineWidth = Math.max(1, f.mapWidth / 320);
      // The window wraps at the virtual screen's edges as video memory does.
      for (const dx of [0, -f.mapWidth]) {
        for (const dy of [0, -f.mapHeight]) {
          mapContext.strokeRect(f.viewX + dx + 0.5, f.viewY + dy + 0.5, f.width - 1,
            f.height * 1 - 1);
        }
      }
    }
    api.framesDrawn++;
    if (api.firstPictureAt === null) api.firstPictureAt = performance.now();
  }

  const page = {
    modeChanged(mode, graphics, width, height, linesPerRow, hz) {
      shownMode = { graphics, width, height, hz };
      pending = null;
      refresh = { hz: 0, samples: [] };
      $("p-mode").textContent = `${hex(mode, 2)}, ${graphics ? `${width}×${height}, ${hz.toFixed(3)} Hz` : "text"}`;
      $("screen").hidden = graphics;
      picture.hidden = !graphics;
      map.hidden = !(graphics && api.mapOn);
      $("save").disabled = !graphics;
      if (graphics) {
        api.status = "running";
        picture.width = width;
        picture.height = height;
      }
      fit();
    },
    present(pixels, width, height, number, startAddress, pelPanning, bytesPerLine, mapAt,
      mapWidth, mapHeight) {
      const at = performance.now();
      const f = { pixels, width, height, number, startAddress, pelPanning, bytesPerLine,
        map: mapAt, mapWidth, mapHeight, at };
      api.frame = { number, startAddress, pelPanning, at };
      // The refresh rate measured over the last second of page time.
      refresh.samples.push([number, at]);
      while (refresh.samples.length > 2 && at - refresh.samples[0][1] > 1000) refresh.samples.shift();
      const [n0, t0] = refresh.samples[0];
      if (at > t0 + 250) refresh.hz = ((number - n0) * 1000) / (at - t0);
      showPanel(f);
      pending = f;
      if (!drawQueued) {
        drawQueued = true;
        requestAnimationFrame(draw);
      }
    },
    write(bytes) { screen.write(bytes); },
    clear() { screen.clear(); },
    failure(text) { showProblem(`vgapan: ${text}`); },
  };

  function showText() {
    shownMode = { graphics: false, width: 0, height: 0 };
    $("screen").hidden = false;
    picture.hidden = true;
    map.hidden = true;
    $("p-mode").textContent = "03h, text";
    fit();
  }

  function showProblem(text) {
    $("problem").textContent = text;
    $("problem").hidden = false;
  }

  async function run() {
    $("ending").hidden = true;
    api.exitCode = null;
    api.status = "dialogue";
    screen.clear();
    $("screen").focus();
    const code = await module.ccall("vgapan_run", "number", [], [], { async: true });
    pending = null;
    // However it ended (a break leaves the graphics mode standing), the
    // text screen comes back with the exit code.
    showText();
    api.exitCode = code;
    api.status = "ended";
    $("ending-text").textContent = `exit code ${code}`;
    $("ending").hidden = false;
    $("again").focus();
  }

  document.addEventListener("keydown", (event) => {
    if (api.status !== "dialogue" && api.status !== "running") return;
    if (event.key === "Pause" || event.key === "Cancel") {
      // Ctrl+Break.
      if (event.ctrlKey || event.key === "Cancel") {
        module._vgapan_break();
        keys.wake();
        event.preventDefault();
      }
      return;
    }
    if (keys.take(event)) event.preventDefault();
  });
  $("again").addEventListener("click", () => { if (api.status === "ended") run(); });
  $("save").addEventListener("click", async () => {
    const blob = await lastFramePng();
    if (!blob) return;
    const link = document.createElement("a");
    link.href = URL.createObjectURL(blob);
    link.download = `vgapan-frame-${api.frame ? api.frame.number : 0}.png`;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  });

  fit();
  createModule({ vgapanClock: clock, vgapanKeys: keys, vgapanPage: page }).then((m) => {
    module = m;
    for (const [name, value] of new URLSearchParams(location.search)) {
      m.ccall("vgapan_add_parameter", null, ["string", "string"], [name, value]);
    }
    const problem = m.ccall("vgapan_check_parameters", "string", [], []);
    if (problem) {
      api.error = problem;
      api.exitCode = EXIT_USAGE;
      api.status = "ended";
      showProblem(`vgapan: ${problem}\nThe page takes seed, frames, panning, map and answers; ` +
        "see docs/web.md.");
      return;
    }
    api.mapOn = new URLSearchParams(location.search).has("map");
    run();
  }, (error) => {
    api.status = "ended";
    api.exitCode = 1;
    api.error = String(error);
    showProblem(`vgapan: the page could not start: ${error}`);
  });
}
