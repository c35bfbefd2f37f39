// The page's side of the emulated clock. Emulated time moves only as the
// machine waits; a wait ends once the page's time, scaled by the speed and
// less the time dropped or paused, has reached it. Waits sleep on timers,
// never spin, and do not end while the page is hidden or paused. When the
// page is further behind than a host hiccup explains (it was hidden or
// frozen, or stalled), the lag is dropped, so that the demo goes on from
// where it was instead of racing through frames. Pausing, stepping and the
// speed change only when the waits end, never what the run computes. It
// runs beside the program, in the page's worker.
const LAG_DROPPED_MS = 250;

// The speeds offered, as fractions of real time.
export const SPEEDS = [1, 1 / 2, 1 / 4, 1 / 8, 1 / 15, 1 / 30, 1 / 60];

export class PageClock {
  constructor() {
    this.droppedMs = 0;
    this.speed = 1;
    this.paused = false;
    this.stepping = false; // paused, but let through to the next frame
    this.waiters = []; // waits to look again: shown, resumed, stepped or sped up
    this.hidden = false; // the page's tab, as the page says
    this.start();
  }
  setHidden(hidden) {
    this.hidden = hidden;
    if (!hidden) this.wakeAll();
  }
  // Called by the program: emulated time 0 is now.
  start() {
    this.anchorReal = performance.now();
    this.anchorEmulated = 0;
  }
  emulatedNow() {
    if (this.paused) return this.anchorEmulated;
    return this.anchorEmulated + (performance.now() - this.anchorReal) * this.speed;
  }
  // Emulated time goes on from where it is now, at the speed now in force.
  reanchor() {
    this.anchorEmulated = this.emulatedNow();
    this.anchorReal = performance.now();
  }
  setSpeed(speed) {
    this.reanchor();
    this.speed = speed;
    this.wakeAll();
  }
  pause() {
    this.reanchor();
    this.paused = true;
  }
  resume() {
    this.anchorReal = performance.now();
    this.paused = false;
    this.stepping = false;
    this.wakeAll();
  }
  // While paused: the machine runs until it presents its next frame (frameShown).
  step() {
    if (!this.paused) return;
    this.stepping = true;
    this.wakeAll();
  }
  frameShown() { this.stepping = false; }
  wakeAll() { for (const wake of this.waiters.splice(0)) wake(); }
  // Until `ms` has passed (for ever without it) or wakeAll().
  wait(ms) {
    return new Promise((resolve) => {
      let timer = null;
      const wake = () => {
        clearTimeout(timer);
        const at = this.waiters.indexOf(wake);
        if (at >= 0) this.waiters.splice(at, 1);
        resolve();
      };
      if (ms !== undefined) timer = setTimeout(wake, ms);
      this.waiters.push(wake);
    });
  }
  // Called by the program before it waits: whether emulated `ms` is reached
  // now, so that a wait that needs no timer costs no unwinding either.
  reached(ms) {
    if (this.hidden || (this.paused && !this.stepping)) return false;
    if (this.stepping) {
      // A step takes no page time: its emulated time passes at once.
      this.anchorEmulated = Math.max(this.anchorEmulated, ms);
      return true;
    }
    const behind = this.emulatedNow() - ms;
    if (behind < 0) return false;
    if (behind > LAG_DROPPED_MS * this.speed) {
      this.anchorEmulated -= behind;
      this.droppedMs += behind / this.speed;
    }
    return true;
  }
  // Called by the program: resolves once the page's time has reached emulated `ms`.
  async sleepUntil(ms) {
    while (!this.reached(ms)) {
      if (this.hidden || (this.paused && !this.stepping)) await this.wait();
      else await this.wait(Math.ceil((ms - this.emulatedNow()) / this.speed));
    }
  }
}
