// The page around the emulated PC: it loads the program, hands it the page's
// clock, keys, text screen and canvas, and keeps window.vgapan for scripts.
// The calls each way are listed in docs/web.md.
import { download, showControls, wireControls } from "./controls.js";
import { Picture } from "./canvas.js";
import { PageClock } from "./clock.js";
import { PageKeys, forBrowser, forControl, pcKeys } from "./keys.js";
import { LoadProblem, loadProgram, servedFromFile } from "./load.js";
import { Panel, hex } from "./panel.js";
import { blobToDataUrl, encodePalettePng } from "./png.js";
import { GifWriter } from "./gif.js";
import { PortLog, parsePortLog } from "./portlog.js";
import { TextScreen } from "./screen.js";
import { SoftKeyboard } from "./touch.js";

const EXIT_USAGE = 2;
const EXIT_HOST_FAILURE = 1;
const ANSWER_COUNT = 7;

const $ = (id) => document.getElementById(id);
const screen = new TextScreen($("screen"));
const picture = new Picture($("picture"), $("map"));
const panel = new Panel($);
const clock = new PageClock();
const keys = new PageKeys();
const parameters = new URLSearchParams(location.search);
const soft = new SoftKeyboard($("answer"), $("question"), keys, screen);
let module = null;
let recorder = null; // { armed } before its first frame, then { gif }
const portLog = new PortLog($("port-log"), $("port-lines"),
  () => module.UTF8ToString(module._vgapan_port_log()),
  (on) => module?._vgapan_set_port_log(on ? 1 : 0));
let mapOn = false;

const api = {
  _status: "loading",
  get status() { return this._status; },
  set status(s) {
    this._status = s;
    document.body.dataset.status = s;
    if (s !== "dialogue") soft.done();
    if (s !== "running" && clock.paused) clock.resume();
    showControls($, { running: s === "running", paused: clock.paused, dialogue: s === "dialogue" });
  },
  get paused() { return clock.paused; },
  pause() {
    if (api.status !== "running" || clock.paused) return;
    clock.pause();
    showControls($, { running: true, paused: true });
    // The figures and port log of the frame it stopped at, at once.
    if (lastDrawn) panel.show(lastDrawn, true);
    if (api.frame) portLog.show(api.frame, true);
  },
  resume() {
    if (!clock.paused) return;
    clock.resume();
    showControls($, { running: api.status === "running", paused: false });
  },
  step() { clock.step(); },
  setSpeed(speed) { clock.setSpeed(speed); $("speed").value = String(speed); },
  // Recording from the next frame presented (in the dialogue, the demo's
  // first, as the native --record) to the end of the demo or record(false).
  recording: null, // the last GIF recorded, a Blob
  record(on) {
    if (!module || api.status === "ended" || api.status === "loading") return;
    if (on && !recorder) recorder = { armed: true };
    module._vgapan_record(on ? 1 : 0);
    if (!on) recorder = null;
    showRecording();
  },
  setPanningPerLine(perLine) {
    if (!module) return;
    module._vgapan_set_panning(perLine ? 1 : 0);
    parameters.set("panning", perLine ? "line" : "frame");
    writeAddress();
    showLatch();
  },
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
  // The port accesses before the frame presented last (the port log open).
  portLog: () => (module ? parsePortLog(module.UTF8ToString(module._vgapan_port_log())) : []),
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

// The frame's pixels, made by the program only for the frames drawn.
const program = {
  picture: () => module._vgapan_picture(),
  map: () => module._vgapan_map(),
  heap: () => module.HEAPU8,
};

let lastDrawn = null;
picture.onDrawn = (f) => {
  lastDrawn = f;
  panel.show(f, clock.paused);
  portLog.show(f, clock.paused);
  api.framesDrawn++;
  if (api.firstPictureAt === null) api.firstPictureAt = performance.now();
};

// What the program calls on the page (Module.vgapanPage).
const page = {
  modeChanged(m) {
    panel.mode(m);
    $("picture").setAttribute("aria-label", m.graphics
      ? `The emulated PC's picture, mode ${hex(m.mode, 2)}, ${m.width} by ${m.height}: slugs crawl over ` +
        "a virtual screen larger than the display, and the window follows the first one" : "");
    $("screen").hidden = m.graphics;
    picture.show(m.graphics ? m : null, mapOn);
    $("save").disabled = !m.graphics;
    if (m.graphics && api.status === "dialogue") {
      api.status = "running";
      shareRun();
    }
  },
  present(f) {
    clock.frameShown();
    f.at = performance.now();
    api.frame = { number: f.number, startAddress: f.startAddress, pelPanning: f.pelPanning, at: f.at };
    panel.presented(f);
    picture.present(f, program);
  },
  write(bytes) {
    screen.write(bytes);
    soft.written(bytes);
  },
  clear() { screen.clear(); },
  failure(text) { showProblem(`vgapan: ${text}`); },
  recordStart({ width, height }) { recorder = { gif: new GifWriter(width, height) }; },
  recordImage({ pixels, palette, delayCs }) {
    const heap = module.HEAPU8;
    const size = recorder.gif.width * recorder.gif.height;
    recorder.gif.add(heap.subarray(pixels, pixels + size), heap.slice(palette, palette + 48), delayCs);
  },
  recordEnd() {
    const gif = recorder?.gif;
    recorder = null;
    showRecording();
    if (!gif) return;
    api.recording = gif.finish();
    download(api.recording, `vgapan-${parameters.get("seed")}.gif`);
  },
};

// The address, with the seed and the answers of the run, repeats it.
function writeAddress() {
  const query = parameters.toString().replace(/%2C/gi, ",");
  history.replaceState(null, "", `${location.pathname}?${query}${location.hash}`);
}

function shareRun() {
  if (module._vgapan_answer_count() < ANSWER_COUNT) return;
  parameters.set("answers", module.UTF8ToString(module._vgapan_answers()));
  writeAddress();
}

function showProblem(text) {
  $("problem-text").textContent = text;
  $("problem").hidden = false;
}

async function run() {
  $("ending").hidden = true;
  api.exitCode = null;
  api.status = "dialogue";
  screen.clear();
  $("screen").focus();
  const code = await module.ccall("vgapan_run", "number", [], [], { async: true });
  // However it ended (a break leaves the graphics mode standing), the
  // text screen comes back with the exit code.
  picture.show(null, false);
  $("screen").hidden = false;
  panel.ended();
  api.exitCode = code;
  api.status = "ended";
  $("ending-text").textContent = `exit code ${code}`;
  $("ending").hidden = false;
  $("again").focus();
}

// A tap on the text screen brings up the soft keyboard; on the picture it
// is a key, as a key press is on a desktop, and ends the demo.
$("screen").addEventListener("click", () => { if (api.status === "dialogue") soft.focus(); });
$("picture").addEventListener("pointerup", (event) => {
  if (event.pointerType !== "mouse" && api.status === "running") keys.push(32, 0x39);
});

document.addEventListener("keydown", (event) => {
  if (api.status !== "dialogue" && api.status !== "running") return;
  if (forBrowser(event) || forControl(event)) return;
  if (event.key === "Pause" || event.key === "Cancel") {
    // Ctrl+Break.
    if (event.ctrlKey || event.key === "Cancel") {
      module._vgapan_break();
      if (clock.paused) api.resume();
      keys.wake();
      event.preventDefault();
    }
    return;
  }
  const typed = pcKeys(event, keys.encoder);
  if (!typed) return;
  // A key for the PC while paused: the demo goes on, to take it.
  if (clock.paused) api.resume();
  for (const [ascii, scan] of typed) keys.push(ascii, scan);
  event.preventDefault();
});

function showRecording() {
  $("record").textContent = recorder ? "Stop recording" : "Record";
}

function showLatch() {
  const perLine = module._vgapan_panning() === 1;
  $("p-latch").textContent = perLine ? "each line (panning=line)" : "each frame (panning=frame)";
  $("per-line").checked = perLine;
}

wireControls($, {
  pauseOrResume: () => (clock.paused ? api.resume() : api.pause()),
  record: () => api.record(!recorder),
  step: () => api.step(),
  speed: (speed) => api.setSpeed(speed),
  fullscreen: () => {
    if (document.fullscreenElement) document.exitFullscreen();
    else $("display").requestFullscreen().catch(() => {});
  },
  panningPerLine: (perLine) => api.setPanningPerLine(perLine),
  copyLink: async () => {
    try {
      await navigator.clipboard.writeText(location.href);
      $("copied").textContent = "Link copied";
    } catch {
      // No clipboard here (an address that is not secure): the link to copy by hand.
      window.prompt("The link to this run:", location.href);
    }
  },
  runAgain: () => { if (api.status === "ended") run(); },
  saveFrame: async () => {
    const blob = await lastFramePng();
    if (blob) download(blob, `vgapan-frame-${api.frame ? api.frame.number : 0}.png`);
  },
});

function showProgress(received, total) {
  const kb = (n) => `${Math.round(n / 1024)} KB`;
  $("arrival-text").textContent = total
    ? `Loading the emulated PC: ${kb(received)} of ${kb(total)}`
    : `Loading the emulated PC: ${kb(received)}`;
}

// The address's parameters, handed to the program as bytes, so that
// nothing in them (a NUL included) is lost on the way.
function handParameters(m) {
  // Without a seed the page chooses one, so that the address can repeat the run.
  if (!parameters.has("seed")) parameters.set("seed", String(crypto.getRandomValues(new Uint32Array(1))[0]));
  const encoder = new TextEncoder();
  for (const [name, value] of parameters) {
    const n = encoder.encode(name);
    const v = encoder.encode(value);
    m.ccall("vgapan_add_parameter", null, ["array", "number", "array", "number"], [n, n.length, v, v.length]);
  }
  return m.ccall("vgapan_check_parameters", "string", [], []);
}

function start() {
  const imports = { vgapanClock: clock, vgapanKeys: keys, vgapanPage: page };
  loadProgram(window.createVgapan, imports, showProgress).then((m) => {
    module = m;
    $("arrival").hidden = true;
    const problem = handParameters(m);
    if (problem) {
      api.error = problem;
      api.exitCode = EXIT_USAGE;
      api.status = "ended";
      showProblem(`vgapan: ${problem}`);
      $("problem-fix").hidden = false;
      return;
    }
    mapOn = parameters.has("map");
    m._vgapan_set_port_log(portLog.open ? 1 : 0);
    $("p-seed").textContent = parameters.get("seed");
    showLatch();
    writeAddress();
    run();
  }, (error) => {
    $("arrival").hidden = true;
    api.status = "ended";
    api.exitCode = EXIT_HOST_FAILURE;
    api.error = String(error);
    showProblem(error instanceof LoadProblem ? error.message : `The page could not start: ${error}`);
  });
}

// Opened as a file, the inline script in index.html has said to serve the page.
if (!servedFromFile()) start();
