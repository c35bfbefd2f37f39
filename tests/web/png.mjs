// Reads a palette PNG into what makes the image: size, bit depth, colour
// type, palette and each pixel's index. Two encoders may compress the same
// image differently; these are what must agree.
import { inflateSync } from "node:zlib";

export function decodePalettePng(bytes) {
  const signature = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
  if (!signature.every((b, i) => bytes[i] === b)) throw new Error("not a PNG");
  let at = 8;
  let header = null;
  let palette = null;
  const data = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString("latin1", at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === "IHDR") {
      header = { width: body.readUInt32BE(0), height: body.readUInt32BE(4), bitDepth: body[8],
        colourType: body[9], interlace: body[12] };
    } else if (type === "PLTE") {
      palette = Buffer.from(body).toString("hex");
    } else if (type === "IDAT") {
      data.push(body);
    }
    at += 12 + length;
  }
  if (!header || header.bitDepth !== 4 || header.colourType !== 3 || header.interlace !== 0)
    throw new Error(`not a 4-bit palette PNG: ${JSON.stringify(header)}`);
  const raw = inflateSync(Buffer.concat(data));
  const { width, height } = header;
  const stride = Math.ceil(width / 2);
  const rows = [];
  let previous = Buffer.alloc(stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; i++) {
      const a = i > 0 ? line[i - 1] : 0; // bytes, as filters work at a bit depth under 8
      const b = previous[i];
      const c = i > 0 ? previous[i - 1] : 0;
      const p = a + b - c;
      const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const predictor = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter];
      if (predictor === undefined) throw new Error(`filter ${filter}`);
      line[i] = (line[i] + predictor) & 0xff;
    }
    rows.push(line);
    previous = line;
  }
  const indices = Buffer.alloc(width * height);
  for (let y = 0; y < height; y++)
    for (let x = 0; x < width; x++)
      indices[y * width + x] = x & 1 ? rows[y][x >> 1] & 15 : rows[y][x >> 1] >> 4;
  return { ...header, palette, indices };
}
