// The native build run headless with the same seed, frames and answers: the
// dumps the page must equal.
import { spawn } from "node:child_process";
import { mkdtemp, readFile, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";

// The answers as typed on a terminal: a line each, except the traces
// question, which takes its key alone (Enter when the answer is empty).
export function answerInput(answers) {
  return answers.map((a, i) => (i === 5 && a !== "" ? a : `${a}\n`)).join("");
}

// `extra`: more files to write, as { name: option }, read back as bytes.
export async function nativeRun(binary, { seed, frames, answers }, extra = {}) {
  const dir = await mkdtemp(join(tmpdir(), "vgapan-web-"));
  const files = { state: join(dir, "state.json"), vram: join(dir, "vram.bin"), png: join(dir, "last.png") };
  const more = Object.entries(extra).map(([name, option]) => [name, option, join(dir, name)]);
  const child = spawn(binary, [
    "--display=none", `--seed=${seed}`, `--frames=${frames}`,
    `--dump-state=${files.state}`, `--dump-vram=${files.vram}`, `--screenshot=${files.png}`,
    ...more.map(([, option, path]) => `${option}=${path}`),
  ], { stdio: ["pipe", "pipe", "pipe"] });
  let stderr = "";
  child.stderr.on("data", (d) => { stderr += d; });
  child.stdout.resume();
  child.stdin.end(answerInput(answers));
  const code = await new Promise((resolve) => child.on("close", resolve));
  if (code !== 0) throw new Error(`native vgapan ended with ${code}: ${stderr}`);
  const result = {
    state: await readFile(files.state, "utf8"),
    vram: await readFile(files.vram),
    png: await readFile(files.png),
  };
  for (const [name, , path] of more) result[name] = await readFile(path);
  await rm(dir, { recursive: true });
  return result;
}
