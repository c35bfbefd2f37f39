// The built site as files: what a visitor downloads. VGAPAN_SITE is the built site.
import assert from "node:assert/strict";
import { test } from "node:test";
import { readdir, readFile } from "node:fs/promises";
import { join } from "node:path";
import { gzipSync } from "node:zlib";

const site = process.env.VGAPAN_SITE;
const BUDGET = 250 * 1024;

test("the whole page is at most 250 KB gzip-compressed", { timeout: 10000 }, async () => {
  let total = 0;
  for (const name of await readdir(site))
    total += gzipSync(await readFile(join(site, name)), { level: 9 }).length;
  assert.ok(total <= BUDGET, `${total} bytes`);
});
