// The picture, drawn in the page's worker on the canvases the page handed
// over: the newest frame the program presented, put on the canvas at the
// browser's own pace, and the map of the whole virtual screen with the
// visible window outlined. The program makes a frame's pixels only when
// asked, here, for the frames drawn.
const nextFrame = globalThis.requestAnimationFrame
  ? (draw) => requestAnimationFrame(draw)
  : (draw) => setTimeout(draw, 16);

export class Picture {
  constructor(canvas, map) {
    this.canvas = canvas;
    this.context = canvas.getContext("2d");
    this.map = map;
    this.mapContext = map.getContext("2d");
    this.shown = false;
    this.mapShown = false;
    this.pending = null; // the newest frame not yet on the canvas
    this.onDrawn = () => {};
  }
  // A graphics mode (or null for text) and whether the map is wanted.
  show(mode, withMap) {
    this.pending = null;
    this.shown = !!mode;
    this.mapShown = !!(mode && withMap);
    if (!mode) return;
    this.canvas.width = mode.width;
    this.canvas.height = mode.height;
  }
  // `program` gives the newest frame's pixels and the map's, as addresses in
  // its memory (0 for none), and that memory (`heap()`, as it may have grown).
  present(frame, program) {
    if (!this.pending) nextFrame(() => this.draw(program));
    this.pending = frame;
  }
  draw(program) {
    const f = this.pending;
    this.pending = null;
    if (!f || !this.shown) return;
    const pixels = program.picture();
    if (!pixels) return;
    if (this.canvas.width !== f.width || this.canvas.height !== f.height) {
      this.canvas.width = f.width;
      this.canvas.height = f.height;
    }
    this.context.putImageData(image(program.heap(), pixels, f.width, f.height), 0, 0);
    if (f.mapWidth && f.mapHeight && this.mapShown) {
      const map = program.map();
      if (map) this.drawMap(program.heap(), map, f);
    }
    this.onDrawn(f);
  }
  drawMap(heap, at, f) {
    const { map, mapContext: context } = this;
    if (map.width !== f.mapWidth || map.height !== f.mapHeight) {
      map.width = f.mapWidth;
      map.height = f.mapHeight;
    }
    context.putImageData(image(heap, at, f.mapWidth, f.mapHeight), 0, 0);
    context.strokeStyle = "#fff";
    context.lineWidth = Math.max(1, f.mapWidth / 320);
    const { x, y } = viewPosition(f);
    // The window wraps at the virtual screen's edges as video memory does.
    for (const dx of [0, -f.mapWidth]) {
      for (const dy of [0, -f.mapHeight])
        context.strokeRect(x + dx + 0.5, y + dy + 0.5, f.width - 1, f.height - 1);
    }
  }
}

// A view on the program's memory, no copy: putImageData copies it at once.
function image(heap, at, width, height) {
  return new ImageData(new Uint8ClampedArray(heap.buffer, at, width * height * 4), width, height);
}

// Where the frame's top left is on the virtual screen.
export function viewPosition(f) {
  if (!f.bytesPerLine) return { x: 0, y: 0 };
  return { x: (f.startAddress % f.bytesPerLine) * 8 + f.pelPanning, y: Math.floor(f.startAddress / f.bytesPerLine) };
}
