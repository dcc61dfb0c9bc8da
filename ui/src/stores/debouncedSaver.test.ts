import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { DebouncedSaver } from "./debouncedSaver";

const T0 = 1_000_000;

type Step = [at: number, what: "request" | "cancel" | "flush"];

interface Case {
  name: string;
  steps: Step[];
  /** How long each save takes, in ms. */
  saveMs?: number;
  /** Which attempts (0-based) fail; "all" for every one. */
  failing?: number[] | "all";
  until: number;
  saves: number[];
}

const cases: Case[] = [
  { name: "the first request saves at once", steps: [[0, "request"]], until: 10000, saves: [0] },
  {
    name: "a burst gives one save at once and one trailing save at start + interval",
    steps: [
      [0, "request"],
      [100, "request"],
      [200, "request"],
    ],
    saveMs: 50,
    until: 10000,
    saves: [0, 2000],
  },
  {
    name: "a change during a short save is saved at start + interval",
    steps: [
      [0, "request"],
      [100, "request"],
    ],
    saveMs: 500,
    until: 10000,
    saves: [0, 2000],
  },
  {
    name: "a change during a save longer than the interval is saved when it ends",
    steps: [
      [0, "request"],
      [100, "request"],
    ],
    saveMs: 3000,
    until: 10000,
    saves: [0, 3000],
  },
  {
    name: "a save that keeps failing is retried every 5 seconds",
    steps: [[0, "request"]],
    failing: "all",
    until: 16000,
    saves: [0, 5000, 10000, 15000],
  },
  {
    name: "a change soon after a failed attempt moves the retry to start + interval",
    steps: [
      [0, "request"],
      [1000, "request"],
    ],
    failing: [0],
    until: 10000,
    saves: [0, 2000],
  },
  {
    name: "a change long after a failed attempt saves at once; the old retry then finds nothing",
    steps: [
      [0, "request"],
      [3000, "request"],
    ],
    failing: [0],
    until: 10000,
    saves: [0, 3000],
  },
  {
    name: "cancel drops a trailing save; a later request saves at once",
    steps: [
      [0, "request"],
      [500, "request"],
      [600, "cancel"],
      [2500, "request"],
    ],
    until: 10000,
    saves: [0, 2500],
  },
  {
    name: "flush saves a scheduled change at once and the timer no longer fires",
    steps: [
      [0, "request"],
      [500, "request"],
      [700, "flush"],
    ],
    until: 10000,
    saves: [0, 700],
  },
  {
    name: "flush during a save waits for it, then saves the change made meanwhile at once",
    steps: [
      [0, "request"],
      [100, "request"],
      [200, "flush"],
    ],
    saveMs: 500,
    until: 10000,
    saves: [0, 500],
  },
  {
    name: "flush with nothing pending saves nothing",
    steps: [
      [0, "request"],
      [500, "flush"],
    ],
    until: 10000,
    saves: [0],
  },
];

describe("DebouncedSaver timing", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(T0);
    vi.spyOn(console, "error").mockImplementation(() => {});
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it.each(cases)("$name", async ({ steps, saveMs = 0, failing = [], until, saves }) => {
    const starts: number[] = [];
    const saver = new DebouncedSaver({
      debounceMs: 2000,
      saveFn: () => {
        const attempt = starts.length;
        starts.push(Date.now() - T0);
        const fails = failing === "all" || failing.includes(attempt);
        if (saveMs === 0) return fails ? Promise.reject(new Error("disk full")) : Promise.resolve();
        return new Promise((resolve, reject) =>
          setTimeout(() => (fails ? reject(new Error("disk full")) : resolve()), saveMs),
        );
      },
    });
    for (const [at, what] of steps) {
      await vi.advanceTimersByTimeAsync(T0 + at - Date.now());
      if (what === "request") saver.requestSave();
      else if (what === "cancel") saver.cancel();
      else void saver.flush().catch(() => {});
    }
    await vi.advanceTimersByTimeAsync(T0 + until - Date.now());
    expect(starts).toEqual(saves);
  });

  it("reports failures to onError as Error objects and flush rejects without a retry", async () => {
    const errors: Error[] = [];
    let calls = 0;
    const saver = new DebouncedSaver({
      debounceMs: 2000,
      saveFn: async () => {
        calls++;
        throw "not an error object";
      },
      onError: (error) => errors.push(error),
    });
    saver.requestSave();
    await vi.advanceTimersByTimeAsync(0);
    expect(errors.map((e) => e.message)).toEqual(["Save failed"]);
    expect(saver.hasPendingSave()).toBe(true);

    await expect(saver.flush()).rejects.toThrow("Save failed");
    expect(saver.hasPendingSave()).toBe(false);
    await vi.advanceTimersByTimeAsync(20000);
    expect(calls).toBe(2);
  });
});
