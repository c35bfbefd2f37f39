// The page's side of the emulated clock. Emulated time moves only as the
// machine waits; a wait ends once the page's time, less the time dropped,
// has reached it. Waits sleep on timers, never spin, and do not end while
// the page is hidden. When the page is further behind than a host hiccup
// explains (it was hidden or frozen, or stalled), the lag is dropped, so
// that the demo goes on from where it was instead of racing through frames.
const LAG_DROPPED_MS = 250;

export class PageClock {
  constructor() {
    this.offset = performance.now();
    this.droppedMs = 0;
    this.showers = [];
    document.addEventListener("visibilitychange", () => {
      if (!document.hidden) for (const wake of this.showers.splice(0)) wake();
    });
  }
  // Called by the program: emulated time 0 is now.
  start() { this.offset = performance.now(); }
  emulatedNow() { return performance.now() - this.offset; }
  // Called by the program: resolves once the page's time has reached emulated `ms`.
  async sleepUntil(ms) {
    for (;;) {
      if (document.hidden) {
        await new Promise((wake) => this.showers.push(wake));
        continue;
      }
      const behind = this.emulatedNow() - ms;
      if (behind >= 0) {
        if (behind > LAG_DROPPED_MS) {
          this.offset += behind;
          this.droppedMs += behind;
        }
        return;
      }
      await new Promise((wake) => setTimeout(wake, Math.ceil(-behind)));
    }
  }
}
