import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge, removeFakeBridge, type FakeBridge } from "@/testing/fakeBridge";
import type { StatsData } from "@/types/records";
import { createStatsStore } from "./stats";

const T0 = Date.parse("2025-12-12T10:00:00.000Z");
const at = (ms: number) => new Date(T0 + ms).toISOString();

describe("statistics store", () => {
  let fake: FakeBridge;
  let file: StatsData | "unparsable" | "unreadable";
  let saveTimes: number[];
  let saveFails: boolean;

  function stored(): StatsData {
    if (typeof file === "string") throw new Error("no record");
    return file;
  }

  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(T0);
    vi.spyOn(console, "error").mockImplementation(() => {});
    saveTimes = [];
    saveFails = false;
    file = {
      widgets: [{ widgetId: "old", start: at(-5000), last: at(-4000), nb: 2, nbMonitor: 1 }],
      app: { nbLaunch: 7, nbMaximize: 3 },
      version: 1,
      lastUpdated: at(-4000),
    };
    fake = installFakeBridge();
    fake
      .on("load_stats", () => {
        if (file === "unparsable") throw "Failed to parse stats: expected value at line 1 column 1";
        if (file === "unreadable")
          throw "Failed to read stats file: Permission denied (os error 13)";
        return file;
      })
      .on("save_stats", (args) => {
        saveTimes.push(Date.now() - T0);
        if (saveFails) throw "Failed to write stats file: No space left on device (os error 28)";
        file = args.stats as StatsData;
        return null;
      })
      .on("get_stats_file_path", () => {
        throw "Failed to get app data directory: unknown path";
      });
  });
  afterEach(() => {
    removeFakeBridge();
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it("saves the first count at once and later ones together at most every 10 seconds", async () => {
    const store = createStatsStore();
    await store.incrementWidgetClick("a");
    await vi.advanceTimersByTimeAsync(3000);
    await store.incrementWidgetClick("a");
    await vi.advanceTimersByTimeAsync(1000);
    await store.incrementWidgetClick("b", true);
    await vi.advanceTimersByTimeAsync(20000);
    expect(saveTimes).toEqual([0, 10000]);
    expect(stored().widgets).toEqual([
      { widgetId: "old", start: at(-5000), last: at(-4000), nb: 2, nbMonitor: 1 },
      { widgetId: "a", start: at(0), last: at(3000), nb: 2, nbMonitor: 0 },
      { widgetId: "b", start: at(4000), last: at(4000), nb: 0, nbMonitor: 1 },
    ]);
  });

  it("applies a count made before loading on top of the loaded record", async () => {
    const store = createStatsStore();
    await store.incrementAppLaunch();
    expect(store.isLoaded.value).toBe(true);
    expect(store.statsData.value.app).toEqual({ nbLaunch: 8, nbMaximize: 3 });
    expect(store.totalWidgets.value).toBe(1);
    await store.loadStats();
    expect(fake.callsOf("load_stats")).toHaveLength(2); // the load and the save's read
  });

  it("counts one maximize per second", async () => {
    const store = createStatsStore();
    await store.incrementAppMaximize();
    await vi.advanceTimersByTimeAsync(999);
    await store.incrementAppMaximize();
    await vi.advanceTimersByTimeAsync(1);
    await store.incrementAppMaximize();
    expect(store.statsData.value.app.nbMaximize).toBe(5);
  });

  it("retries a failing save every 5 seconds; a count moves the retry to 10 s after the failure", async () => {
    saveFails = true;
    const store = createStatsStore();
    await store.incrementWidgetClick("a");
    await vi.advanceTimersByTimeAsync(10000);
    expect(saveTimes).toEqual([0, 5000, 10000]);
    await vi.advanceTimersByTimeAsync(2000);
    await store.incrementWidgetClick("a");
    await vi.advanceTimersByTimeAsync(10000);
    expect(saveTimes).toEqual([0, 5000, 10000, 20000]);
    saveFails = false;
    await vi.advanceTimersByTimeAsync(5000);
    expect(stored().widgets.find((w) => w.widgetId === "a")?.nb).toBe(2);
  });

  it("flushes pending counts at once and nothing when nothing is pending", async () => {
    const store = createStatsStore();
    await store.loadStats();
    await store.flushPendingSaves();
    expect(saveTimes).toEqual([]);
    await store.incrementWidgetClick("a");
    await vi.advanceTimersByTimeAsync(1000);
    await store.incrementWidgetClick("a");
    await store.flushPendingSaves();
    expect(saveTimes).toEqual([0, 1000]);
    expect(stored().lastUpdated).toBe(at(1000));
    await vi.advanceTimersByTimeAsync(20000);
    expect(saveTimes).toEqual([0, 1000]);
  });

  it("keeps the counts of two pages saving into one file", async () => {
    const main = createStatsStore();
    const tray = createStatsStore();
    await main.incrementWidgetClick("w");
    await tray.incrementWidgetClick("w");
    await tray.incrementWidgetClick("t", true);
    await vi.advanceTimersByTimeAsync(3000);
    await main.incrementAppLaunch();
    await main.incrementWidgetClick("w");
    await vi.advanceTimersByTimeAsync(20000);
    expect(stored()).toEqual({
      widgets: [
        { widgetId: "old", start: at(-5000), last: at(-4000), nb: 2, nbMonitor: 1 },
        { widgetId: "w", start: at(0), last: at(3000), nb: 3, nbMonitor: 0 },
        { widgetId: "t", start: at(0), last: at(0), nb: 0, nbMonitor: 1 },
      ],
      app: { nbLaunch: 8, nbMaximize: 3 },
      version: 1,
      lastUpdated: at(10000),
    });
  });

  it("stops counters at 4294967295", async () => {
    file = {
      widgets: [
        { widgetId: "hot", start: at(0), last: at(0), nb: 4294967295, nbMonitor: 4294967294 },
      ],
      app: { nbLaunch: 4294967295, nbMaximize: 0 },
      version: 1,
      lastUpdated: at(0),
    };
    const store = createStatsStore();
    await store.incrementWidgetClick("hot");
    await store.incrementWidgetClick("hot", true);
    await store.incrementWidgetClick("hot", true);
    await store.incrementAppLaunch();
    await vi.advanceTimersByTimeAsync(20000);
    expect(stored().widgets[0]).toMatchObject({ nb: 4294967295, nbMonitor: 4294967295 });
    expect(stored().app?.nbLaunch).toBe(4294967295);
    expect(store.statsData.value.widgets[0].nbMonitor).toBe(4294967295);
  });

  it("never writes over a file it cannot read, and replaces one it cannot parse", async () => {
    file = "unreadable";
    const store = createStatsStore();
    await store.incrementWidgetClick("a");
    await vi.advanceTimersByTimeAsync(20000);
    expect(saveTimes).toEqual([]);
    expect(store.isLoaded.value).toBe(false);

    file = "unparsable";
    await vi.advanceTimersByTimeAsync(5000);
    expect(stored().widgets).toEqual([
      { widgetId: "a", start: at(0), last: at(0), nb: 1, nbMonitor: 0 },
    ]);
  });

  it("replaces the record when clearing or removing, removing every entry of the id", async () => {
    file = {
      widgets: [
        { widgetId: "x", start: at(0), last: at(0), nb: 1, nbMonitor: 0 },
        { widgetId: "y", start: at(0), last: at(0), nb: 1, nbMonitor: 0 },
        { widgetId: "x", start: at(0), last: at(0), nb: 5, nbMonitor: 0 },
      ],
      version: 1,
      lastUpdated: at(0),
    };
    const store = createStatsStore();
    await store.loadStats();
    expect(store.statsData.value.app).toEqual({ nbLaunch: 0, nbMaximize: 0 });
    await store.removeWidgetStats("x");
    expect(stored().widgets.map((w) => w.widgetId)).toEqual(["y"]);
    expect(store.getWidgetTotalClicks("x")).toBe(0);
    await store.clearAllStats();
    expect(stored()).toMatchObject({
      widgets: [],
      app: { nbLaunch: 0, nbMaximize: 0 },
      version: 1,
    });
    await expect(store.getStatsFilePath()).resolves.toBe("");
  });
});
