// The PC's 80 x 25 text screen, written to as a terminal is.
export const COLUMNS = 80;
export const ROWS = 25;

export class TextScreen {
  constructor(element) {
    this.element = element;
    this.decoder = new TextDecoder("utf-8");
    this.clear();
  }
  clear() {
    this.lines = Array.from({ length: ROWS }, () => Array(COLUMNS).fill(" "));
    this.row = 0;
    this.column = 0;
    this.changed();
  }
  newLine() {
    this.column = 0;
    if (++this.row < ROWS) return;
    this.lines.shift();
    this.lines.push(Array(COLUMNS).fill(" "));
    this.row = ROWS - 1;
  }
  write(bytes) {
    for (const c of this.decoder.decode(bytes, { stream: true })) {
      if (c === "\n") this.newLine();
      else if (c === "\r") this.column = 0;
      else if (c === "\b") this.column = Math.max(0, this.column - 1);
      else if (c === "\t") this.column = Math.min(COLUMNS - 1, (this.column + 8) & ~7);
      else if (c >= " ") {
        if (this.column >= COLUMNS) this.newLine();
        this.lines[this.row][this.column++] = c;
      }
    }
    this.changed();
  }
  text() { return this.lines.map((line) => line.join("").trimEnd()).join("\n"); }
  changed() {
    if (this.pending) return;
    this.pending = true;
    requestAnimationFrame(() => this.render());
  }
  render() {
    this.pending = false;
    const escape = (s) => s.replace(/&/g, "&amp;").replace(/</g, "&lt;");
    const html = this.lines.map((line, r) => {
      if (r !== this.row || this.column >= COLUMNS) return escape(line.join(""));
      const text = line.join("");
      return escape(text.slice(0, this.column)) + '<span class="cursor">' +
        escape(text[this.column]) + "</span>" + escape(text.slice(this.column + 1));
    });
    this.element.innerHTML = html.join("\n");
  }
}
