// The dialogue typed on a phone: a field that brings up the soft keyboard,
// shows the question at a readable size, and types into the emulated
// keyboard. Phone keyboards send no key codes, so the field's own edits
// (beforeinput and input) are what becomes keys: the characters added,
// and a Backspace for each taken back.
const ENTER = [13, 0x1c];
const BACKSPACE = [8, 0x0e];
const QUESTION_ROWS = 6;

export class SoftKeyboard {
  constructor(field, question, keys, screen) {
    this.field = field;
    this.question = question;
    this.keys = keys;
    this.screen = screen;
    this.typed = "";
    field.addEventListener("beforeinput", (event) => {
      if (event.inputType === "insertLineBreak" || event.inputType === "insertParagraph") {
        event.preventDefault();
        this.enter();
      }
    });
    field.addEventListener("input", () => this.edited());
    field.addEventListener("keydown", (event) => {
      if (event.key === "Enter") {
        event.preventDefault();
        this.enter();
      }
    });
  }
  focus() {
    this.showQuestion();
    this.field.focus();
  }
  // The dialogue is over: the soft keyboard goes away.
  done() {
    if (document.activeElement === this.field) this.field.blur();
    this.clear();
  }
  clear() {
    this.field.value = "";
    this.typed = "";
  }
  enter() {
    this.keys.push(...ENTER);
    this.clear();
  }
  // The field's text against what was typed before: keys for the difference.
  edited() {
    const now = this.field.value;
    let same = 0;
    while (same < now.length && same < this.typed.length && now[same] === this.typed[same]) same++;
    // The console takes back a byte at a time, and a character may be several.
    const removed = this.keys.encoder.encode(this.typed.slice(same)).length;
    for (let i = 0; i < removed; i++) this.keys.push(...BACKSPACE);
    this.keys.pushText(now.slice(same));
    this.typed = now;
  }
  // The program wrote to the screen: a new line is a new question.
  written(bytes) {
    if (bytes.includes(10)) this.clear();
    if (!this.pending) {
      this.pending = true;
      requestAnimationFrame(() => {
        this.pending = false;
        this.showQuestion();
      });
    }
  }
  showQuestion() {
    const rows = this.screen.text().split("\n").slice(0, this.screen.row + 1).slice(-QUESTION_ROWS);
    while (rows.length > 1 && rows[0] === "") rows.shift();
    this.question.textContent = rows.join("\n");
  }
}
