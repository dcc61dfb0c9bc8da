import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  createHistoryStore,
  HISTORY_ENABLED_KEY,
  HISTORY_KEY,
  type HistoryEntry,
  type NewHistoryEntry,
} from "./history";

const T0 = Date.parse("2026-03-01T09:00:00.000Z");

function run(
  widgetId: string,
  success = true,
  more: Partial<NewHistoryEntry> = {},
): NewHistoryEntry {
  return {
    widgetId,
    widgetName: `W ${widgetId}`,
    workspaceId: "ws",
    workspaceName: "Dev",
    actionType: "command",
    success,
    result: "ok",
    duration: 10,
    ...more,
  };
}

const stored = (): HistoryEntry[] => JSON.parse(localStorage.getItem(HISTORY_KEY) ?? "null");
const storedIds = () => stored().map((e) => e.widgetId);

describe("execution history", () => {
  beforeEach(() => {
    localStorage.clear();
    vi.useFakeTimers();
    vi.setSystemTime(T0);
    vi.spyOn(console, "error").mockImplementation(() => {});
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
    localStorage.clear();
  });

  it("adds entries newest first with an id and time, and reads them back as dates", () => {
    const page = createHistoryStore();
    const first = page.addHistoryEntry(run("a"));
    vi.advanceTimersByTime(1000);
    const second = page.addHistoryEntry(run("b", false, { result: undefined, error: "boom" }));
    expect(page.history.value.map((e) => e.id)).toEqual([second, first]);
    expect(stored()[1]).toEqual({ ...run("a"), id: first, timestamp: new Date(T0).toISOString() });
    const later = createHistoryStore();
    expect(later.history.value[0].timestamp).toEqual(new Date(T0 + 1000));
    expect(later.history.value[0]).toMatchObject({ widgetId: "b", error: "boom", success: false });
  });

  it("keeps the newest 500: the 501st drops the oldest", () => {
    const old = Array.from({ length: 500 }, (_, i) => ({
      ...run(`old${i}`),
      id: `id${i}`,
      timestamp: new Date(T0 - i * 1000).toISOString(),
    }));
    localStorage.setItem(HISTORY_KEY, JSON.stringify(old));
    const page = createHistoryStore();
    page.addHistoryEntry(run("new"));
    expect(stored().length).toBe(500);
    expect(storedIds()[0]).toBe("new");
    expect(storedIds()[499]).toBe("old498");
    expect(page.history.value.length).toBe(500);
  });

  it("keeps what other pages wrote after this page loaded", () => {
    const main = createHistoryStore();
    const tray = createHistoryStore();
    const mine = main.addHistoryEntry(run("m1"))!;
    tray.addHistoryEntry(run("t1"));
    main.addHistoryEntry(run("m2"));
    expect(storedIds()).toEqual(["m2", "t1", "m1"]);
    expect(main.history.value.map((e) => e.widgetId)).toEqual(["m2", "t1", "m1"]);
    tray.addHistoryEntry(run("t2"));
    main.updateHistoryEntry(mine, { success: false, result: "changed" });
    expect(storedIds()).toEqual(["t2", "m2", "t1", "m1"]);
    expect(stored()[3]).toMatchObject({ success: false, result: "changed" });
  });

  it("a clear in one page stays cleared after a later add in another", () => {
    const main = createHistoryStore();
    const tray = createHistoryStore();
    tray.addHistoryEntry(run("t1"));
    const mine = main.addHistoryEntry(run("m1"))!;
    main.clearHistory();
    expect(stored()).toEqual([]);
    expect(main.history.value).toEqual([]);
    tray.addHistoryEntry(run("t2"));
    expect(storedIds()).toEqual(["t2"]);
    // An update of an entry that was cleared changes nothing.
    tray.updateHistoryEntry(mine, { success: false });
    expect(storedIds()).toEqual(["t2"]);
  });

  it("reads the switch before each add, including a switch made by another page", () => {
    const main = createHistoryStore();
    const settings = createHistoryStore();
    const kept = main.addHistoryEntry(run("a"))!;
    settings.toggleHistory(false);
    expect(localStorage.getItem(HISTORY_ENABLED_KEY)).toBe("false");
    expect(main.addHistoryEntry(run("b"))).toBeUndefined();
    expect(main.historyEnabled.value).toBe(false);
    expect(storedIds()).toEqual(["a"]);
    // Entries already recorded can still be updated.
    main.updateHistoryEntry(kept, { result: "late" });
    expect(stored()[0].result).toBe("late");
    settings.toggleHistory(true);
    expect(localStorage.getItem(HISTORY_ENABLED_KEY)).toBe("true");
    expect(main.addHistoryEntry(run("c"))).toBeDefined();
    localStorage.setItem(HISTORY_ENABLED_KEY, "yes");
    expect(createHistoryStore().historyEnabled.value).toBe(false);
    localStorage.removeItem(HISTORY_ENABLED_KEY);
    expect(createHistoryStore().historyEnabled.value).toBe(true);
  });

  it.each(["{not json", '{"a":1}', "[1, 2]"])(
    "an unreadable stored history %j starts empty and is replaced at the next save",
    (text) => {
      localStorage.setItem(HISTORY_KEY, text);
      const page = createHistoryStore();
      expect(page.history.value).toEqual([]);
      expect(vi.mocked(console.error).mock.calls[0][0]).toBe("Failed to load execution history:");
      page.addHistoryEntry(run("a"));
      expect(storedIds()).toEqual(["a"]);
    },
  );

  it("a failed write keeps the list in memory and loses nothing at the next write", () => {
    const page = createHistoryStore();
    page.addHistoryEntry(run("a"));
    const setItem = vi.spyOn(localStorage, "setItem").mockImplementationOnce(() => {
      throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
    });
    const id = page.addHistoryEntry(run("b"))!;
    page.updateHistoryEntry(id, { result: "more" });
    expect(console.error).toHaveBeenCalledWith(
      "Failed to save execution history:",
      expect.anything(),
    );
    expect(page.history.value.map((e) => e.widgetId)).toEqual(["b", "a"]);
    expect(setItem).toHaveBeenCalledTimes(2);
    expect(storedIds()).toEqual(["b", "a"]);
    expect(stored()[0].result).toBe("more");
  });

  it("deferred updates change memory at once and the storage at most once a second", () => {
    const page = createHistoryStore();
    const id = page.addHistoryEntry(run("s", true, { result: "Running: x" }))!;
    const setItem = vi.spyOn(localStorage, "setItem");
    for (let i = 1; i <= 50; i++) {
      page.deferHistoryUpdate(id, { result: `piece ${i}` });
      vi.advanceTimersByTime(40);
    }
    expect(page.history.value[0].result).toBe("piece 50");
    expect(setItem.mock.calls.length).toBeGreaterThanOrEqual(1);
    expect(setItem.mock.calls.length).toBeLessThanOrEqual(2);
    page.updateHistoryEntry(id, { result: "done", success: false, duration: 2000 });
    expect(stored()[0]).toMatchObject({ result: "done", success: false, duration: 2000 });
    const writes = setItem.mock.calls.length;
    vi.advanceTimersByTime(5000);
    expect(setItem.mock.calls.length).toBe(writes);
  });

  it("selects by workspace, widget and recent failures, newest first", () => {
    const page = createHistoryStore();
    page.addHistoryEntry(run("a", false, { workspaceId: "w1" }));
    page.addHistoryEntry(run("b", true, { workspaceId: "w2" }));
    page.addHistoryEntry(run("a", false, { workspaceId: "w2" }));
    page.addHistoryEntry(run("c", false, { workspaceId: "w1" }));
    const ids = (list: HistoryEntry[]) => list.map((e) => `${e.widgetId}@${e.workspaceId}`);
    expect(ids(page.getHistoryByWorkspace("w2"))).toEqual(["a@w2", "b@w2"]);
    expect(ids(page.getHistoryByWidget("a"))).toEqual(["a@w2", "a@w1"]);
    expect(ids(page.getRecentFailures())).toEqual(["c@w1", "a@w2", "a@w1"]);
    expect(ids(page.getRecentFailures(2))).toEqual(["c@w1", "a@w2"]);
  });

  it("totals: rate and average over every entry; none without entries", () => {
    const page = createHistoryStore();
    expect(page.getStats()).toEqual({
      total: 0,
      successful: 0,
      failed: 0,
      successRate: 0,
      avgDuration: undefined,
    });
    page.addHistoryEntry(run("a", true, { duration: 30 }));
    page.addHistoryEntry(run("b", false, { duration: 60 }));
    page.addHistoryEntry(run("c", true, { duration: undefined as unknown as number }));
    expect(page.getStats()).toEqual({
      total: 3,
      successful: 2,
      failed: 1,
      successRate: (2 / 3) * 100,
      avgDuration: 30,
    });
  });
});
