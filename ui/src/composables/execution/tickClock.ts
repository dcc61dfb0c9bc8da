// One timer for all the periodic ticks of a scheduler. Each ticker keeps the schedule of its own
// start (tick k due at the start plus k periods), but every tick due when the timer fires runs in
// that one task: monitors due together all send their checks before the page handles the answer
// to any of them, instead of each waiting behind the answers to those that ticked before it.
import { nextDue, type RepeatingTimer } from "./repeatingTimer";

export interface TickClock {
  /**
   * Ticks every period from now, the first tick one period from now; with `now`, also at once:
   * the tickers started so in one task tick together once that task's own work is done, and
   * their schedules count from then. Monitors a dashboard starts together so send their first
   * checks in one round, and keep one schedule instead of one spread over the time it took to
   * start them.
   */
  every(periodMs: number, tick: () => void, options?: { now?: boolean }): RepeatingTimer;
  stopAll(): void;
}

interface Ticker {
  start: number;
  due: number;
  periodMs: number;
  tick: () => void;
}

export function createTickClock(): TickClock {
  // In the order of their start, which is the order of ticks due at the same time.
  const tickers = new Set<Ticker>();
  let handle: ReturnType<typeof setTimeout> | undefined;
  let armedFor = Infinity;
  let firesAt = 0;
  // Started to tick at once, in this task.
  let startingNow: Ticker[] = [];

  /** The first ticks of the tickers started in the task just done, all from one start. */
  function tickStarted(): void {
    const started = startingNow;
    startingNow = [];
    const start = Date.now();
    for (const t of started) {
      t.start = start;
      t.due = start + t.periodMs;
    }
    // A ticker stopped meanwhile still makes the tick it was started with.
    for (const t of started) runTick(t);
    arm();
  }

  function runTick(t: Ticker): void {
    try {
      t.tick();
    } catch (error) {
      console.error(error);
    }
  }

  function disarm(): void {
    clearTimeout(handle);
    handle = undefined;
    armedFor = Infinity;
  }

  function arm(): void {
    let earliest = Infinity;
    for (const t of tickers) earliest = Math.min(earliest, t.due);
    if (earliest === armedFor) return;
    disarm();
    if (earliest === Infinity) return;
    const now = Date.now();
    const delay = Math.max(0, earliest - now);
    armedFor = earliest;
    firesAt = now + delay;
    handle = setTimeout(fire, delay);
  }

  function fire(): void {
    handle = undefined;
    armedFor = Infinity;
    const now = Date.now();
    // Fired before its time by the clock: the clock was set back. The schedules move back with
    // it, so that each still ticks a period after its last tick.
    const shift = now - firesAt;
    if (shift < 0) {
      for (const t of tickers) {
        t.start += shift;
        t.due += shift;
      }
    }
    const due = [...tickers].filter((t) => t.due <= now).sort((a, b) => a.due - b.due);
    for (const t of due) t.due = nextDue(t.start, t.due, t.periodMs, now);
    for (const t of due) {
      // A tick may stop a ticker that is due after it in this round.
      if (tickers.has(t)) runTick(t);
    }
    arm();
  }

  function every(periodMs: number, tick: () => void, { now = false } = {}): RepeatingTimer {
    const start = Date.now();
    const ticker: Ticker = { start, due: start + periodMs, periodMs, tick };
    tickers.add(ticker);
    if (now) {
      // Not due before its first tick has set its schedule.
      ticker.due = Infinity;
      if (startingNow.length === 0) queueMicrotask(tickStarted);
      startingNow.push(ticker);
    } else if (ticker.due < armedFor) arm();
    return {
      stop() {
        tickers.delete(ticker);
        if (tickers.size === 0) disarm();
      },
    };
  }

  function stopAll(): void {
    tickers.clear();
    disarm();
  }

  return { every, stopAll };
}
