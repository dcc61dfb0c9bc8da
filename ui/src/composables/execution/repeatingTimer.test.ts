import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { repeatEvery } from "./repeatingTimer";

const T0 = Date.parse("2026-04-01T10:00:00.000Z");

describe("repeating timer", () => {
  // The timeouts the timer asks for, run by hand at a chosen time.
  let asked: { run: () => void; at: number }[];
  let ticks: number[];

  beforeEach(() => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(T0);
    asked = [];
    ticks = [];
    vi.spyOn(globalThis, "setTimeout").mockImplementation(((run: () => void, ms: number) => {
      asked.push({ run, at: Date.now() + ms });
      return asked.length;
    }) as typeof setTimeout);
  });
  afterEach(() => {
    vi.restoreAllMocks();
    vi.useRealTimers();
  });

  /** Runs the last timeout asked for at its time plus `late` ms. */
  function fire(late = 0): void {
    const { run, at } = asked.at(-1)!;
    vi.setSystemTime(at + late);
    run();
  }
  const dueTimes = () => asked.map((a) => a.at - T0);

  it.each([
    ["on time", [0, 0, 0], [1000, 2000, 3000, 4000]],
    ["late by 300 ms every time", [300, 300, 300], [1000, 2000, 3000, 4000]],
    ["late by up to a period", [999, 10, 600], [1000, 2000, 3000, 4000]],
    ["late by a period and more: the missed tick is not made up", [2500], [1000, 4000]],
  ])("keeps the schedule of its start when %s", (_name, lateness, due) => {
    repeatEvery(1000, () => ticks.push(Date.now() - T0));
    for (const late of lateness) fire(late);
    expect(dueTimes()).toEqual(due);
    expect(ticks.length).toBe(lateness.length);
  });

  it("waits one period after the clock was set back", () => {
    repeatEvery(1000, () => {});
    fire();
    vi.setSystemTime(T0 - 3_600_000);
    asked.at(-1)!.run();
    expect(asked.at(-1)!.at).toBe(T0 - 3_600_000 + 1000);
  });

  it("ticks no more once stopped, and schedules before it ticks", () => {
    const clear = vi.spyOn(globalThis, "clearTimeout").mockImplementation(() => {});
    const timer = repeatEvery(1000, () => {
      ticks.push(asked.length);
    });
    fire();
    expect(ticks).toEqual([2]);
    timer.stop();
    expect(clear).toHaveBeenCalledWith(2);
  });
});
