import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createTickClock } from "./tickClock";

const T0 = Date.parse("2026-04-01T10:00:00.000Z");

describe("tick clock", () => {
  // Each tick as [ticker, ms since T0, timer callback it ran in].
  let ticks: [string, number, number][];
  let round: number;

  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(T0);
    ticks = [];
    round = 0;
    const realSetTimeout = setTimeout;
    vi.spyOn(globalThis, "setTimeout").mockImplementation(((run: () => void, ms: number) =>
      realSetTimeout(() => {
        round += 1;
        run();
      }, ms)) as typeof setTimeout);
  });
  afterEach(() => {
    vi.restoreAllMocks();
    vi.useRealTimers();
  });

  const tickOf = (name: string) => () => ticks.push([name, Date.now() - T0, round]);

  it.each([
    [
      "two of one period started together tick in one round, in the order of their start",
      [
        ["a", 0, 1000],
        ["b", 0, 1000],
      ],
      2000,
      [
        ["a", 1000, 1],
        ["b", 1000, 1],
        ["a", 2000, 2],
        ["b", 2000, 2],
      ],
    ],
    [
      "different periods keep their own schedules and share a round when due together",
      [
        ["a", 0, 2000],
        ["b", 0, 3000],
      ],
      6000,
      [
        ["a", 2000, 1],
        ["b", 3000, 2],
        ["a", 4000, 3],
        ["a", 6000, 4],
        ["b", 6000, 4],
      ],
    ],
    [
      "a later start keeps its own phase",
      [
        ["a", 0, 1000],
        ["b", 300, 1000],
      ],
      2000,
      [
        ["a", 1000, 1],
        ["b", 1300, 2],
        ["a", 2000, 3],
      ],
    ],
  ] as const)("%s", async (_name, tickers, until, expected) => {
    const clock = createTickClock();
    for (const [name, at, period] of tickers) {
      vi.advanceTimersByTime(T0 + at - Date.now());
      clock.every(period, tickOf(name));
      await Promise.resolve(); // each start a task of its own
    }
    vi.advanceTimersByTime(T0 + until - Date.now());
    expect(ticks).toEqual(expected);
  });

  /** Runs the timers until the clock reads `at` ms since T0, busy tasks moving it on too. */
  function runUntil(at: number): void {
    while (Date.now() < T0 + at) vi.advanceTimersByTime(1);
  }

  /** Another task that keeps the page busy for `ms` from `at` on. */
  function busyAt(at: number, ms: number): void {
    setTimeout(() => vi.setSystemTime(Date.now() + ms), at - (Date.now() - T0));
  }

  it("tickers started to tick at once in one task tick together after it, and count from then", async () => {
    const clock = createTickClock();
    clock.every(1000, tickOf("a"), { now: true });
    vi.setSystemTime(Date.now() + 60); // the task goes on for 60 ms
    const b = clock.every(1000, tickOf("b"), { now: true });
    b.stop(); // still makes the tick it was started with
    expect(ticks).toEqual([]);
    await Promise.resolve();
    expect(ticks).toEqual([
      ["a", 60, 0],
      ["b", 60, 0],
    ]);
    runUntil(2060);
    expect(ticks.slice(2)).toEqual([
      ["a", 1060, 1],
      ["a", 2060, 2],
    ]);
  });

  it("a late round runs every tick due by then, and the schedules stay those of their start", async () => {
    const clock = createTickClock();
    clock.every(1000, tickOf("a"));
    await Promise.resolve();
    vi.advanceTimersByTime(400);
    clock.every(1000, tickOf("b"));
    busyAt(900, 800);
    runUntil(3000);
    expect(ticks).toEqual([
      ["a", 1800, 2],
      ["b", 1800, 2],
      ["a", 2000, 3],
      ["b", 2400, 4],
      ["a", 3000, 5],
    ]);
  });

  it("ticks missed altogether are not made up", () => {
    const clock = createTickClock();
    clock.every(1000, tickOf("a"));
    busyAt(500, 3500);
    runUntil(6000);
    expect(ticks.map(([, at]) => at)).toEqual([4500, 5000, 6000]);
  });

  it("after the clock was set back each ticker still ticks a period after its last tick", () => {
    const clock = createTickClock();
    clock.every(1000, tickOf("a"));
    vi.advanceTimersByTime(1000);
    vi.setSystemTime(T0 - 3_600_000 + 1000);
    vi.advanceTimersByTime(1000);
    expect(ticks.map(([, at]) => at)).toEqual([1000, -3_600_000 + 2000]);
  });

  it("stopped tickers tick no more, also when stopped by a tick of the same round", () => {
    const clock = createTickClock();
    const first = clock.every(1000, () => {
      tickOf("a")();
      second.stop();
    });
    const second = clock.every(1000, tickOf("b"));
    clock.every(1000, () => {
      throw new Error("broken tick");
    });
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const fourth = clock.every(1000, tickOf("d"));
    vi.advanceTimersByTime(1000);
    expect(ticks).toEqual([
      ["a", 1000, 1],
      ["d", 1000, 1],
    ]);
    expect(error).toHaveBeenCalledTimes(1);
    first.stop();
    fourth.stop();
    clock.stopAll();
    vi.advanceTimersByTime(5000);
    expect(ticks.length).toBe(2);
    expect(vi.getTimerCount()).toBe(0);
  });
});
