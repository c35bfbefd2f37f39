// Reads an animated GIF into what a viewer shows: each image composed over
// the last as RGB, its delay, and the palette it was drawn with. Two
// encoders may lay out the same animation differently (changed rectangles,
// global or own palettes); these are what must agree.
export function decodeGif(bytes) {
  if (bytes.toString("latin1", 0, 3) !== "GIF") throw new Error("not a GIF");
  const width = bytes.readUInt16LE(6);
  const height = bytes.readUInt16LE(8);
  let at = 13;
  const table = (packed) => (packed & 0x80 ? 3 << ((packed & 7) + 1) : 0);
  const globalSize = table(bytes[10]);
  const global = bytes.subarray(at, at + globalSize);
  at += globalSize;
  const canvas = Buffer.alloc(width * height * 3);
  const frames = [];
  let delay = 0;
  const blocks = () => {
    const parts = [];
    for (let n = bytes[at++]; n > 0; n = bytes[at++]) {
      parts.push(bytes.subarray(at, at + n));
      at += n;
    }
    return Buffer.concat(parts);
  };
  for (;;) {
    const kind = bytes[at++];
    if (kind === 0x3b || kind === undefined) break;
    if (kind === 0x21) {
      const label = bytes[at++];
      const body = blocks();
      if (label === 0xf9) delay = body.readUInt16LE(1);
      continue;
    }
    if (kind !== 0x2c) throw new Error(`block ${kind} at ${at - 1}`);
    const [x, y, w, h] = [0, 2, 4, 6].map((o) => bytes.readUInt16LE(at + o));
    const packed = bytes[at + 8];
    if (packed & 0x40) throw new Error("interlaced");
    at += 9;
    const localSize = table(packed);
    const palette = localSize ? bytes.subarray(at, at + localSize) : global;
    at += localSize;
    const minSize = bytes[at++];
    const indices = unlzw(blocks(), minSize, w * h);
    for (let r = 0; r < h; r++)
      for (let c = 0; c < w; c++) {
        const i = indices[r * w + c];
        palette.copy(canvas, ((y + r) * width + x + c) * 3, i * 3, i * 3 + 3);
      }
    frames.push({ delay, palette: Buffer.from(palette).toString("hex"), rgb: Buffer.from(canvas) });
  }
  return { width, height, frames };
}

function unlzw(data, minSize, count) {
  const clear = 1 << minSize;
  const end = clear + 1;
  const prefix = new Int32Array(4096);
  const suffix = new Uint8Array(4096);
  const first = new Uint8Array(4096);
  const out = new Uint8Array(count);
  let n = 0;
  let size = minSize + 1;
  let next = end + 1;
  let previous = -1;
  let bits = 0;
  let nbits = 0;
  let at = 0;
  const stack = [];
  for (let i = 0; i < clear; i++) {
    suffix[i] = i;
    first[i] = i;
    prefix[i] = -1;
  }
  for (;;) {
    while (nbits < size && at < data.length) {
      bits |= data[at++] << nbits;
      nbits += 8;
    }
    if (nbits < size) break;
    const code = bits & ((1 << size) - 1);
    bits >>>= size;
    nbits -= size;
    if (code === clear) {
      size = minSize + 1;
      next = end + 1;
      previous = -1;
      continue;
    }
    if (code === end) break;
    let c = code;
    if (previous >= 0 && code >= next) {
      if (code > next) throw new Error(`code ${code} beyond ${next}`);
      stack.push(first[previous]);
      c = previous;
    }
    for (; c >= 0; c = prefix[c]) stack.push(suffix[c]);
    const head = stack[stack.length - 1];
    while (stack.length && n < count) out[n++] = stack.pop();
    stack.length = 0;
    if (previous >= 0 && next < 4096) {
      prefix[next] = previous;
      suffix[next] = head;
      first[next] = first[previous];
      next++;
      if (next === 1 << size && size < 12) size++;
    }
    previous = code;
  }
  if (n !== count) throw new Error(`${n} of ${count} pixels`);
  return out;
}
