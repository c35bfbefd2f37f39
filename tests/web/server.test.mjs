// The test server alone, without a browser: a malformed percent-escape is a
// bad request, and the server goes on serving.
import assert from "node:assert/strict";
import { mkdtemp, rm, writeFile } from "node:fs/promises";
import { request } from "node:http";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { test } from "node:test";
import { serveSite } from "./server.mjs";

// The status of GET `path`, sent as it is (fetch would re-encode it).
function status(url, path) {
  return new Promise((resolve, reject) => {
    const { hostname, port } = new URL(url);
    const req = request({ hostname, port, path, method: "GET" }, (response) => {
      response.resume();
      response.on("end", () => resolve(response.statusCode));
    });
    req.on("error", reject);
    req.end();
  });
}

test("a malformed escape is answered 400 and the server serves on", { timeout: 10000 }, async () => {
  const root = await mkdtemp(join(tmpdir(), "vgapan-server-"));
  await writeFile(join(root, "index.html"), "<p>page</p>");
  const server = await serveSite(root);
  try {
    for (const bad of ["/%E0%A4%A", "/%", "/a%zz"]) assert.equal(await status(server.url, bad), 400, bad);
    assert.equal(await status(server.url, "/"), 200);
    assert.equal(await status(server.url, "/%69ndex.html"), 200);
    assert.equal(await status(server.url, "/missing.js"), 404);
  } finally {
    server.close();
    await rm(root, { recursive: true });
  }
});
