// Loading the program: the .wasm fetched with its progress shown, then
// compiled and handed to Emscripten's module, with the page's clock, keys
// and display as the imports the program calls.

import { WASM_BYTES } from "./wasm_size.js";

// Problems a visitor can act on, in words for a visitor.
export class LoadProblem extends Error {}

export function servedFromFile() {
  return location.protocol === "file:";
}

async function fetchWithProgress(url, onProgress) {
  let response;
  try {
    response = await fetch(url);
  } catch {
    throw new LoadProblem("The program could not be fetched: the connection failed. Load the page again.");
  }
  if (!response.ok)
    throw new LoadProblem(`The program could not be fetched (the server answered ${response.status}).`);
  const total = WASM_BYTES;
  if (!response.body) return new Uint8Array(await response.arrayBuffer());
  const reader = response.body.getReader();
  const chunks = [];
  let received = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    chunks.push(value);
    received += value.length;
    onProgress(received, total);
  }
  const bytes = new Uint8Array(received);
  let at = 0;
  for (const chunk of chunks) {
    bytes.set(chunk, at);
    at += chunk.length;
  }
  return bytes;
}

// The module with `imports` (vgapanClock, vgapanKeys, vgapanPage) on it.
export async function loadProgram(createModule, imports, onProgress) {
  if (servedFromFile()) throw new LoadProblem("This page must be served, not opened as a file.");
  if (typeof WebAssembly !== "object" || typeof createModule !== "function")
    throw new LoadProblem("This browser cannot run the program: it needs WebAssembly.");
  const bytes = await fetchWithProgress("vgapan.wasm", onProgress);
  return new Promise((resolve, reject) => {
    createModule({
      ...imports,
      instantiateWasm(info, receive) {
        WebAssembly.instantiate(bytes, info).then(
          ({ instance, module }) => receive(instance, module),
          () => reject(new LoadProblem("This browser cannot run the program: it needs WebAssembly SIMD " +
            "(Chrome or Edge 91, Firefox 89, Safari 16.4 or later).")));
        return {};
      },
    }).then(resolve, reject);
  });
}
