// The page's buttons. Each is an ordinary button, so that it is reached by
// Tab and pressed by Space or Enter; the keys that press it are not the
// emulated keyboard's (see keys.js).
import { SPEEDS } from "./clock.js";

const speedName = (s) => (s === 1 ? "1× (real time)" : `1/${Math.round(1 / s)}`);

export function wireControls($, actions) {
  for (const speed of SPEEDS) $("speed").add(new Option(speedName(speed), String(speed)));
  $("pause").addEventListener("click", actions.pauseOrResume);
  $("step").addEventListener("click", actions.step);
  $("speed").addEventListener("change", () => actions.speed(Number($("speed").value)));
  $("fullscreen").addEventListener("click", actions.fullscreen);
  $("record").addEventListener("click", actions.record);
  $("per-line").addEventListener("change", () => actions.panningPerLine($("per-line").checked));
  $("again").addEventListener("click", actions.runAgain);
  $("save").addEventListener("click", actions.saveFrame);
  $("copy-link").addEventListener("click", actions.copyLink);
}

// Offers `blob` as a download named `name`.
export function download(blob, name) {
  const link = document.createElement("a");
  link.href = URL.createObjectURL(blob);
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

// The buttons as the run stands: running or not, paused or not.
export function showControls($, { running, paused, dialogue = false }) {
  $("pause").disabled = !running;
  $("pause").textContent = paused ? "Resume" : "Pause";
  $("step").disabled = !(running && paused);
  $("per-line").disabled = !running;
  $("record").disabled = !(running || dialogue);
}
