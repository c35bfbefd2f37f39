// The page's worker: the program with the page's clock and key queue, and
// the picture on the canvases the page handed over, so that neither the
// emulated PC nor the drawing takes the page's own thread. The page's part
// (main.js) shows the text screen and the panel and sends the keys; the
// messages each way are listed in docs/web.md.
import createVgapan from "./vgapan.js";
import { Picture } from "./canvas.js";
import { PageClock } from "./clock.js";
import { GifWriter } from "./gif.js";
import { PageKeys } from "./keys.js";
import { RefreshRate } from "./panel.js";

const clock = new PageClock();
const keys = new PageKeys();
const refresh = new RefreshRate();
let module = null;
let picture = null;
let gif = null; // the recording under way
let mapOn = false;
// The page's performance.now() less the worker's: times sent are the page's.
let originShift = 0;
const now = () => performance.now() + originShift;

// The frame's pixels, made by the program only for the frames drawn.
const program = {
  picture: () => module._vgapan_picture(),
  map: () => module._vgapan_map(),
  heap: () => module.HEAPU8,
};

const text = (at) => module.UTF8ToString(at);

// What the program calls (Module.vgapanPage).
const page = {
  modeChanged(m) {
    refresh.reset();
    picture.show(m.graphics ? m : null, mapOn);
    postMessage({ modeChanged: m, answers: text(module._vgapan_answers()), answerCount: module._vgapan_answer_count() });
  },
  present(f) {
    clock.frameShown();
    f.at = now();
    refresh.presented(f);
    picture.present(f, program);
  },
  write(bytes) { postMessage({ write: bytes }, [bytes.buffer]); },
  clear() { postMessage({ clear: true }); },
  failure(message) { postMessage({ failure: message }); },
  recordStart({ width, height }) { gif = new GifWriter(width, height); },
  recordImage({ pixels, palette, delayCs }) {
    const heap = module.HEAPU8;
    const size = gif.width * gif.height;
    gif.add(heap.subarray(pixels, pixels + size), heap.slice(palette, palette + 48), delayCs);
  },
  recordEnd() {
    const done = gif;
    gif = null;
    postMessage({ recorded: done ? done.finish() : null });
  },
};

// The page hears of the frames drawn at most ten times a second (its panel
// shows no more), of each one while paused, and of the last one always:
// each message is a task on the page's thread.
const TOLD_EVERY_MS = 100;
let framesDrawn = 0;
let untold = null; // the newest frame drawn, when the page has not heard of it
let toldAt = -Infinity;
let tellTimer = null;
function tell() {
  clearTimeout(tellTimer);
  tellTimer = null;
  if (!untold) return;
  toldAt = now();
  postMessage({ drawn: untold, framesDrawn, droppedMs: clock.droppedMs, at: toldAt });
  untold = null;
}

// The page's questions, each answered with its `id`.
const questions = {
  state: () => text(module._vgapan_state()),
  vram: () => {
    const at = module._vgapan_vram();
    return at ? module.HEAPU8.slice(at, at + module._vgapan_vram_size()) : null;
  },
  // The last graphics frame as attribute indices and sixteen R, G, B triples.
  frame: () => {
    const width = module._vgapan_frame_width();
    const height = module._vgapan_frame_height();
    if (!width || !height) return null;
    const at = module._vgapan_frame_indices();
    const palette = module._vgapan_frame_palette();
    return { width, height, indices: module.HEAPU8.slice(at, at + width * height),
      palette: module.HEAPU8.slice(palette, palette + 48) };
  },
  portLog: () => text(module._vgapan_port_log()),
};

// The page's commands.
const commands = {
  async load({ bytes, parameters, portLog, canvas, map, timeOrigin }) {
    originShift = performance.timeOrigin - timeOrigin;
    picture = new Picture(canvas, map);
    picture.onDrawn = (f) => {
      f.hz = refresh.hz;
      framesDrawn++;
      untold = f;
      if (clock.paused || now() - toldAt >= TOLD_EVERY_MS) tell();
      else if (!tellTimer) tellTimer = setTimeout(tell, toldAt + TOLD_EVERY_MS - now());
    };
    try {
      module = await createVgapan({
        vgapanClock: clock, vgapanKeys: keys, vgapanPage: page,
        instantiateWasm(info, receive) {
          WebAssembly.instantiate(bytes, info).then(({ instance, module: compiled }) => receive(instance, compiled),
            () => postMessage({ loadFailed: "wasm" }));
          return {};
        },
      });
    } catch (error) {
      postMessage({ loadFailed: String(error) });
      return;
    }
    const encoder = new TextEncoder();
    for (const [name, value] of parameters) {
      const n = encoder.encode(name);
      const v = encoder.encode(value);
      module.ccall("vgapan_add_parameter", null, ["array", "number", "array", "number"], [n, n.length, v, v.length]);
    }
    const problem = module.ccall("vgapan_check_parameters", "string", [], []);
    mapOn = parameters.some(([name]) => name === "map");
    module._vgapan_set_port_log(portLog ? 1 : 0);
    postMessage({ loaded: { problem, panning: module._vgapan_panning() === 1 } });
  },
  async run() {
    const code = await module.ccall("vgapan_run", "number", [], [], { async: true });
    picture.show(null, false);
    // The last frame drawn was told before; nothing of the run comes after its end.
    untold = null;
    tell();
    postMessage({ ended: code });
  },
  keys(pairs) {
    for (const [ascii, scan] of pairs) keys.push(ascii, scan);
  },
  break() {
    module._vgapan_break();
    keys.wake();
  },
  // Hidden or paused, the page is told at once of the frame it stopped at.
  hidden(hidden) {
    clock.setHidden(hidden);
    if (hidden) tell();
  },
  pause() {
    clock.pause();
    tell();
  },
  resume() { clock.resume(); },
  step() { clock.step(); },
  speed(speed) { clock.setSpeed(speed); },
  panning(perLine) { module._vgapan_set_panning(perLine ? 1 : 0); },
  record(on) { module._vgapan_record(on ? 1 : 0); },
  portLog(on) { module?._vgapan_set_port_log(on ? 1 : 0); },
  ask({ id, question }) {
    const value = module ? questions[question]() : null;
    postMessage({ answer: id, value }, value?.buffer ? [value.buffer] : value?.indices ? [value.indices.buffer] : []);
  },
};

onmessage = ({ data }) => {
  for (const [name, argument] of Object.entries(data)) commands[name](argument);
};
