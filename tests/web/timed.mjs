// node:test's test, before and after with a time limit each: a page or a
// browser that never answers fails the test that waited on it, by name,
// instead of holding the whole run. The longest test (a phone's dialogue
// and demo, or three seconds of pacing) takes about ten seconds.
import * as nodeTest from "node:test";

const TEST_MS = 90_000;
const HOOK_MS = 60_000;

export function test(name, options, fn) {
  if (typeof options === "function") [options, fn] = [{}, options];
  return nodeTest.test(name, { timeout: TEST_MS, ...options }, fn);
}

export const before = (fn) => nodeTest.before(fn, { timeout: HOOK_MS });
export const after = (fn) => nodeTest.after(fn, { timeout: HOOK_MS });
export const describe = nodeTest.describe;
