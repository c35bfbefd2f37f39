// The page around the emulated PC: it loads the program into the page's
// worker (worker.js), which runs it and draws its picture, shows the text
// screen and the panel, sends the keys and the buttons' commands, and keeps
// window.vgapan for scripts. The messages each way are listed in docs/web.md.
import { download, showControls, wireControls } from "./controls.js";
import { forBrowser, forControl, pcKeys } from "./keys.js";
import { LoadProblem, checkBrowser, fetchProgram, servedFromFile } from "./load.js";
import { Panel, hex } from "./panel.js";
import { blobToDataUrl, encodePalettePng } from "./png.js";
import { PortLog, parsePortLog } from "./portlog.js";
import { TextScreen } from "./screen.js";
import { SoftKeyboard } from "./touch.js";

const EXIT_USAGE = 2;
const EXIT_HOST_FAILURE = 1;
const ANSWER_COUNT = 7;

const $ = (id) => document.getElementById(id);
const screen = new TextScreen($("screen"));
const panel = new Panel($);
const parameters = new URLSearchParams(location.search);
let worker = null;
let paused = false; // the worker's clock, as the page has told it
let droppedMs = 0; // as the worker last said
let recording = false; // Record pressed, until the recording ends
let mapOn = false;

const send = (message, transfer = []) => worker?.postMessage(message, transfer);

// The worker's answers to the page's questions, by their number.
const asked = new Map();
let lastQuestion = 0;
function ask(question) {
  if (!worker) return Promise.resolve(null);
  const id = ++lastQuestion;
  return new Promise((resolve) => {
    asked.set(id, resolve);
    send({ ask: { id, question } });
  });
}

// The keys go to the queue beside the program, in the worker.
const keys = {
  encoder: new TextEncoder(),
  push(ascii, scan) { send({ keys: [[ascii, scan]] }); },
  pushText(text) { send({ keys: [...this.encoder.encode(text)].map((byte) => [byte, 0]) }); },
};
const soft = new SoftKeyboard($("answer"), $("question"), keys, screen);
const portLog = new PortLog($("port-log"), $("port-lines"), () => ask("portLog"),
  (on) => send({ portLog: on }));

const api = {
  _status: "loading",
  get status() { return this._status; },
  set status(s) {
    this._status = s;
    document.body.dataset.status = s;
    if (s !== "dialogue") soft.done();
    if (s !== "running" && paused) api.resume();
    showControls($, { running: s === "running", paused, dialogue: s === "dialogue" });
  },
  get paused() { return paused; },
  pause() {
    if (api.status !== "running" || paused) return;
    paused = true;
    send({ pause: true });
    showControls($, { running: true, paused: true });
    // The figures and port log of the frame it stopped at, at once.
    if (lastDrawn) panel.show(lastDrawn, true);
    if (api.frame) portLog.show(api.frame, true);
  },
  resume() {
    if (!paused) return;
    paused = false;
    send({ resume: true });
    showControls($, { running: api.status === "running", paused: false });
  },
  step() { if (paused) send({ step: true }); },
  setSpeed(speed) { send({ speed }); $("speed").value = String(speed); },
  // Recording from the next frame presented (in the dialogue, the demo's
  // first, as the native --record) to the end of the demo or record(false).
  recording: null, // the last GIF recorded, a Blob
  record(on) {
    if (!worker || api.status === "ended" || api.status === "loading") return;
    recording = on;
    send({ record: on });
    showRecording();
  },
  setPanningPerLine(perLine) {
    if (!worker) return;
    send({ panning: perLine });
    parameters.set("panning", perLine ? "line" : "frame");
    writeAddress();
    showLatch(perLine);
  },
  exitCode: null,
  error: null,
  firstPictureAt: null, // performance.now() of the first graphics frame drawn
  framesDrawn: 0,
  frame: null, // the newest frame presented: number, view and when
  droppedMs: () => droppedMs,
  // These ask the worker, and so are Promises.
  state: () => ask("state"),
  vram: () => ask("vram"),
  // The port accesses before the frame presented last (the port log open).
  portLog: async () => parsePortLog((await ask("portLog")) ?? ""),
  lastFrame: async () => {
    const blob = await lastFramePng();
    return blob ? blobToDataUrl(blob) : null;
  },
};
window.vgapan = api;

async function lastFramePng() {
  const frame = await ask("frame");
  return frame && encodePalettePng(frame.width, frame.height, frame.indices, frame.palette);
}

let lastDrawn = null;

// What the worker tells the page: the program's calls, and the frames drawn.
const told = {
  loaded({ problem, panning }) { started(problem, panning); },
  loadFailed(why) {
    failedToLoad(why === "wasm"
      ? new LoadProblem("This browser cannot run the program: it needs WebAssembly SIMD " +
        "(Chrome or Edge 91, Firefox 114, Safari 17 or later).")
      : why);
  },
  answer(id, { value }) {
    asked.get(id)?.(value);
    asked.delete(id);
  },
  modeChanged(m, { answers, answerCount }) {
    panel.mode(m);
    $("picture").setAttribute("aria-label", m.graphics
      ? `The emulated PC's picture, mode ${hex(m.mode, 2)}, ${m.width} by ${m.height}: slugs crawl over ` +
        "a virtual screen larger than the display, and the window follows the first one" : "");
    $("screen").hidden = m.graphics;
    $("picture").hidden = !m.graphics;
    $("map").hidden = !(m.graphics && mapOn);
    $("save").disabled = !m.graphics;
    if (m.graphics && api.status === "dialogue") {
      api.status = "running";
      shareRun(answers, answerCount);
    }
  },
  // The newest frame drawn (at the worker's animation frames), and when.
  drawn(f, { framesDrawn, droppedMs: dropped, at }) {
    droppedMs = dropped;
    api.frame = { number: f.number, startAddress: f.startAddress, pelPanning: f.pelPanning, at: f.at };
    lastDrawn = f;
    panel.show(f, paused);
    portLog.show(f, paused);
    api.framesDrawn = framesDrawn;
    if (api.firstPictureAt === null) api.firstPictureAt = at;
  },
  write(bytes) {
    screen.write(bytes);
    soft.written(bytes);
  },
  clear() { screen.clear(); },
  failure(text) { showProblem(`vgapan: ${text}`); },
  recorded(gif) {
    recording = false;
    showRecording();
    if (!gif) return;
    api.recording = gif;
    download(gif, `vgapan-${parameters.get("seed")}.gif`);
  },
  ended(code) { ended(code); },
};

// The address, with the seed and the answers of the run, repeats it.
function writeAddress() {
  const query = parameters.toString().replace(/%2C/gi, ",");
  history.replaceState(null, "", `${location.pathname}?${query}${location.hash}`);
}

function shareRun(answers, answerCount) {
  if (answerCount < ANSWER_COUNT) return;
  parameters.set("answers", answers);
  writeAddress();
}

function showProblem(text) {
  $("problem-text").textContent = text;
  $("problem").hidden = false;
}

function run() {
  $("ending").hidden = true;
  api.exitCode = null;
  api.status = "dialogue";
  screen.clear();
  $("screen").focus();
  send({ run: true });
}

function ended(code) {
  // However it ended (a break leaves the graphics mode standing), the
  // text screen comes back with the exit code.
  $("picture").hidden = true;
  $("map").hidden = true;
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
      send({ break: true });
      if (paused) api.resume();
      event.preventDefault();
    }
    return;
  }
  const typed = pcKeys(event, keys.encoder);
  if (!typed) return;
  // A key for the PC while paused: the demo goes on, to take it.
  if (paused) api.resume();
  send({ keys: typed });
  event.preventDefault();
});

function showRecording() {
  $("record").textContent = recording ? "Stop recording" : "Record";
}

function showLatch(perLine) {
  $("p-latch").textContent = perLine ? "each line (panning=line)" : "each frame (panning=frame)";
  $("per-line").checked = perLine;
}

wireControls($, {
  pauseOrResume: () => (paused ? api.resume() : api.pause()),
  record: () => api.record(!recording),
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

// The address's parameters, for the program to check. Without a seed the
// page chooses one, so that the address can repeat the run.
function chosenParameters() {
  if (!parameters.has("seed")) parameters.set("seed", String(crypto.getRandomValues(new Uint32Array(1))[0]));
  return [...parameters];
}

function started(problem, panning) {
  $("arrival").hidden = true;
  if (problem) {
    api.error = problem;
    api.exitCode = EXIT_USAGE;
    api.status = "ended";
    showProblem(`vgapan: ${problem}`);
    $("problem-fix").hidden = false;
    return;
  }
  mapOn = parameters.has("map");
  $("p-seed").textContent = parameters.get("seed");
  showLatch(panning);
  writeAddress();
  run();
}

function failedToLoad(error) {
  $("arrival").hidden = true;
  api.status = "ended";
  api.exitCode = EXIT_HOST_FAILURE;
  api.error = String(error);
  showProblem(error instanceof LoadProblem ? error.message : `The page could not start: ${error}`);
}

async function start() {
  let bytes;
  try {
    checkBrowser();
    // The worker loads its modules while the .wasm comes.
    worker = new Worker("worker.js", { type: "module" });
    worker.onmessage = ({ data }) => {
      const [[name, argument]] = Object.entries(data);
      told[name](argument, data);
    };
    worker.onerror = (event) => failedToLoad(event.message ?? "the worker failed");
    bytes = await fetchProgram(showProgress);
  } catch (error) {
    failedToLoad(error);
    return;
  }
  // The picture and the map are drawn by the worker from here on.
  const canvas = $("picture").transferControlToOffscreen();
  const map = $("map").transferControlToOffscreen();
  document.addEventListener("visibilitychange", () => send({ hidden: document.hidden }));
  send({ hidden: document.hidden });
  send({ load: { bytes, parameters: chosenParameters(), portLog: portLog.open, canvas, map,
    timeOrigin: performance.timeOrigin } }, [bytes.buffer, canvas, map]);
}

// Opened as a file, the inline script in index.html has said to serve the page.
if (!servedFromFile()) start();
