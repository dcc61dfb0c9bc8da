// One timer for all the periodic ticks of a scheduler. Each ticker keeps the schedule of its own
// start (tick k due at the start plus k periods), but every tick due when the timer fires runs in
// that one task: monitors due together all send their checks before the page handles the answer
// to any of them, instead of each waiting behind the answers to those that ticked before it.
import { nextDue, type RepeatingTimer } from "./repeatingTimer";

export interface TickClock {
  /** Ticks every period from now on, the first tick one period from now. */
  every(periodMs: number, tick: () => void): RepeatingTimer;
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
      if (!tickers.has(t)) continue;
      try {
        t.tick();
      } catch (error) {
        console.error(error);
      }
    }
    arm();
  }

  function every(periodMs: number, tick: () => void): RepeatingTimer {
    const start = Date.now();
    const ticker: Ticker = { start, due: start + periodMs, periodMs, tick };
    tickers.add(ticker);
    if (ticker.due < armedFor) arm();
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
