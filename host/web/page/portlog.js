// The port log: the I/O the program performed before the frame shown, as
// the lines --trace-io writes ("<frame> <port>h in|out <byte>h"), grouped
// so that a visitor sees the start address and the pel panning written.
const NOTES = { "3DAh": "waiting for retrace" };
// Ports written as index then data, whose writes read as one group.
const FAMILY = { "3C0h": "attr", "3C4h": "seq", "3C5h": "seq", "3CEh": "gc", "3CFh": "gc",
  "3D4h": "crtc", "3D5h": "crtc", "3C8h": "dac", "3C9h": "dac" };

const WRITES_SHOWN = 8;
// The panel is read, not watched: a few times a second is enough.
const SHOWN_EVERY_MS = 250;

export function parsePortLog(text) {
  return text.split("\n").filter(Boolean).map((line) => {
    const [frame, port, direction, value] = line.split(" ");
    return { frame: Number(frame), port, direction, value };
  });
}

// Runs of reads of one port counted, runs of writes to one register
// family put on one line.
export function groupPortLog(accesses) {
  const groups = [];
  for (const a of accesses) {
    const last = groups.at(-1);
    if (a.direction === "in") {
      if (last && last.read === a.port) last.count++;
      else groups.push({ read: a.port, count: 1 });
    } else {
      const family = FAMILY[a.port] ?? a.port;
      if (last && last.family === family) last.writes.push(a);
      else groups.push({ family, writes: [a] });
    }
  }
  return groups.map((g) => {
    if (g.read) return `${g.read} read ×${g.count}${NOTES[g.read] ? ` (${NOTES[g.read]})` : ""}`;
    // The drawing's thousands of graphics-controller writes: the first few and the count.
    const shown = g.writes.slice(0, g.writes.length > WRITES_SHOWN ? WRITES_SHOWN - 2 : WRITES_SHOWN);
    const rest = g.writes.length - shown.length;
    return shown.map((w) => `${w.port}←${w.value}`).join(" ") + (rest ? ` … ×${g.writes.length} writes` : "");
  });
}

export class PortLog {
  constructor(details, lines, read, setOn) {
    this.details = details;
    this.lines = lines;
    this.read = read; // a Promise of the program's log of the frame presented last
    details.addEventListener("toggle", () => setOn(details.open));
  }
  get open() { return this.details.open; }
  // The frame drawn or presented; the log is of the frame presented last
  // when the program answers, whose number its lines carry.
  async show(frame, paused) {
    if (!this.open || (!paused && performance.now() - (this.shownAt ?? -Infinity) < SHOWN_EVERY_MS)) return;
    this.shownAt = performance.now();
    const accesses = parsePortLog((await this.read()) ?? "");
    const groups = groupPortLog(accesses);
    const number = accesses.length ? accesses[0].frame : frame.number;
    this.lines.textContent = `frame ${number}: ${accesses.length} port accesses\n${groups.join("\n")}`;
  }
}
