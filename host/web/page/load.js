// Loading the program: the .wasm fetched with its progress shown, for the
// page's worker to compile and run.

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

// Whether this browser can run the program: a LoadProblem says why not.
export function checkBrowser() {
  if (servedFromFile()) throw new LoadProblem("This page must be served, not opened as a file.");
  if (typeof WebAssembly !== "object")
    throw new LoadProblem("This browser cannot run the program: it needs WebAssembly.");
  if (typeof Worker !== "function" || !HTMLCanvasElement.prototype.transferControlToOffscreen)
    throw new LoadProblem("This browser cannot run the program: it needs canvases drawn by a worker " +
      "(Chrome or Edge 91, Firefox 114, Safari 17 or later).");
}

// The .wasm's bytes, for the worker.
export function fetchProgram(onProgress) {
  return fetchWithProgress("vgapan.wasm", onProgress);
}
