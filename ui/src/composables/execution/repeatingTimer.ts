// A timer that ticks every period on the schedule of its start: tick k is due at the start plus k
// periods. A page's setInterval counts each period from when the last tick ran, so every late
// tick (a busy page, a loaded machine) pushes all later ones back and a monitor's checks drift.
export interface RepeatingTimer {
  stop(): void;
}

/**
 * When the tick after the one due at `due` is due, seen at `now`. A clock set back waits one
 * period; ticks missed altogether (the machine slept, the clock jumped ahead) are not made up.
 */
export function nextDue(start: number, due: number, periodMs: number, now: number): number {
  const next = due + periodMs;
  if (next > now + periodMs) return now + periodMs;
  if (next <= now - periodMs) return start + Math.ceil((now - start) / periodMs) * periodMs;
  return next;
}

export function repeatEvery(periodMs: number, tick: () => void): RepeatingTimer {
  const start = Date.now();
  let due = start;
  let handle: ReturnType<typeof setTimeout> | undefined;

  function next(): void {
    const now = Date.now();
    due = nextDue(start, due, periodMs, now);
    handle = setTimeout(() => {
      next();
      tick();
    }, due - now);
  }

  next();
  return { stop: () => clearTimeout(handle) };
}
