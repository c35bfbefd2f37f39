// An animated GIF of 16-colour frames, encoded as they come: each image the
// whole frame, over the last (disposal: do not dispose), with its delay in
// hundredths; the first image's palette is the global one, a different one
// is the image's own. Loops for ever, as the native --record's file does.
const CLEAR = 16;
const END = 17;
const MAX_CODES = 4096;

// LZW with 4-bit codes to start (the GIF's minimum code size 4).
function lzw(indices) {
  const out = [];
  let bits = 0;
  let nbits = 0;
  let size = 5;
  let next = END + 1;
  const table = new Int16Array(MAX_CODES * 16).fill(-1);
  const put = (code) => {
    bits |= code << nbits;
    nbits += size;
    while (nbits >= 8) {
      out.push(bits & 0xff);
      bits >>>= 8;
      nbits -= 8;
    }
  };
  put(CLEAR);
  let prefix = indices[0] & 15;
  for (let i = 1; i < indices.length; i++) {
    const k = indices[i] & 15;
    const code = table[prefix * 16 + k];
    if (code >= 0) {
      prefix = code;
      continue;
    }
    put(prefix);
    if (next < MAX_CODES) {
      table[prefix * 16 + k] = next++;
      // The decoder's table is a code behind the encoder's: a wider code
      // once the next one no longer fits.
      if (next > 1 << size && size < 12) size++;
    } else {
      put(CLEAR);
      table.fill(-1);
      next = END + 1;
      size = 5;
    }
    prefix = k;
  }
  put(prefix);
  put(END);
  if (nbits > 0) out.push(bits & 0xff);
  return Uint8Array.from(out);
}

function subBlocks(data) {
  const out = new Uint8Array(data.length + Math.ceil(data.length / 255) + 1);
  let at = 0;
  for (let i = 0; i < data.length; i += 255) {
    const n = Math.min(255, data.length - i);
    out[at++] = n;
    out.set(data.subarray(i, i + n), at);
    at += n;
  }
  out[at++] = 0;
  return out.subarray(0, at);
}

const le16 = (v) => [v & 0xff, (v >> 8) & 0xff];
const samePalette = (a, b) => a.every((v, i) => v === b[i]);

export class GifWriter {
  constructor(width, height) {
    this.width = width;
    this.height = height;
    this.parts = [];
    this.global = null;
    this.images = 0;
  }
  // `indices`: width * height colour indices; `palette`: 16 R, G, B triples.
  add(indices, palette, delayCs) {
    if (!this.global) {
      this.global = palette.slice(0, 48);
      this.parts.push(new TextEncoder().encode("GIF89a"),
        Uint8Array.from([...le16(this.width), ...le16(this.height), 0xf3, 0, 0]), this.global,
        // NETSCAPE2.0: loop for ever.
        Uint8Array.from([0x21, 0xff, 11, ...new TextEncoder().encode("NETSCAPE2.0"), 3, 1, 0, 0, 0]));
    }
    const own = !samePalette(palette, this.global);
    this.parts.push(
      Uint8Array.from([0x21, 0xf9, 4, 1 << 2, ...le16(Math.min(delayCs, 65535)), 0, 0]),
      Uint8Array.from([0x2c, 0, 0, 0, 0, ...le16(this.width), ...le16(this.height), own ? 0x83 : 0]));
    if (own) this.parts.push(palette.slice(0, 48));
    this.parts.push(Uint8Array.of(4), subBlocks(lzw(indices)));
    this.images++;
  }
  finish() {
    return new Blob([...this.parts, Uint8Array.of(0x3b)], { type: "image/gif" });
  }
}
