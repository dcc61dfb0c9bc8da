import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { computed } from "vue";
import {
  createHistoryStore,
  HISTORY_ENABLED_KEY,
  HISTORY_KEY,
  HISTORY_WRITE_MS,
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

  it("a view of the list follows every add, update and clear", () => {
    const page = createHistoryStore();
    const shown = computed(() => page.history.value.map((e) => `${e.widgetId}:${e.result}`));
    expect(shown.value).toEqual([]);
    const id = page.addHistoryEntry(run("a"))!;
    page.addHistoryEntry(run("b"));
    expect(shown.value).toEqual(["b:ok", "a:ok"]);
    page.deferHistoryUpdate(id, { result: "more" });
    expect(shown.value).toEqual(["b:ok", "a:more"]);
    page.clearHistory();
    expect(shown.value).toEqual([]);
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
    vi.advanceTimersByTime(HISTORY_WRITE_MS);
    expect(storedIds()).toEqual(["m2", "t1", "m1"]);
    expect(main.history.value.map((e) => e.widgetId)).toEqual(["m2", "t1", "m1"]);
    tray.addHistoryEntry(run("t2"));
    vi.advanceTimersByTime(HISTORY_WRITE_MS);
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
    vi.advanceTimersByTime(HISTORY_WRITE_MS);
    expect(storedIds()).toEqual(["t2"]);
    // An update of an entry that was cleared changes nothing.
    tray.updateHistoryEntry(mine, { success: false });
    expect(storedIds()).toEqual(["t2"]);
  });

  it("follows another page's writes, its own entries and changes not yet written kept over them", async () => {
    vi.resetModules();
    const { useHistory } = await import("./history");
    const main = useHistory();
    const tray = createHistoryStore();
    const told = () => window.dispatchEvent(new StorageEvent("storage", { key: HISTORY_KEY }));
    const shown = () => main.history.value.map((e) => `${e.widgetId}:${e.result}`);
    const m1 = main.addHistoryEntry(run("m1"))!;
    main.deferHistoryUpdate(m1, { result: "late" });
    vi.advanceTimersByTime(10);
    main.addHistoryEntry(run("m2"));
    vi.advanceTimersByTime(10);
    // The tray writes at once: it has the main page's first entry but neither its change nor m2.
    tray.addHistoryEntry(run("t1"));
    expect(stored().map((e) => `${e.widgetId}:${e.result}`)).toEqual(["t1:ok", "m1:ok"]);
    told();
    expect(shown()).toEqual(["t1:ok", "m2:ok", "m1:late"]);
    vi.advanceTimersByTime(HISTORY_WRITE_MS);
    expect(stored().map((e) => `${e.widgetId}:${e.result}`)).toEqual(shown());
    // A clear and a switch made elsewhere show too; an unreadable list leaves the shown one.
    tray.toggleHistory(false);
    tray.clearHistory();
    told();
    expect(shown()).toEqual([]);
    expect(main.historyEnabled.value).toBe(false);
    tray.toggleHistory(true);
    tray.addHistoryEntry(run("t2"));
    vi.advanceTimersByTime(HISTORY_WRITE_MS);
    window.dispatchEvent(new StorageEvent("storage", { key: HISTORY_ENABLED_KEY }));
    expect(shown()).toEqual(["t2:ok"]);
    localStorage.setItem(HISTORY_KEY, "{not json");
    told();
    expect(shown()).toEqual(["t2:ok"]);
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
    vi.advanceTimersByTime(HISTORY_WRITE_MS);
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

describe("history writes of one page, coalesced", () => {
  beforeEach(() => {
    localStorage.clear();
    vi.useFakeTimers();
    vi.setSystemTime(T0);
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
    localStorage.clear();
  });

  const historyCalls = (spy: { mock: { calls: unknown[][] } }) =>
    spy.mock.calls.filter(([key]) => key === HISTORY_KEY).length;

  it.each([
    { name: "a burst of checks", adds: 200, stored: 0, kept: 200 },
    { name: "a burst over a full history, capped", adds: 600, stored: 500, kept: 500 },
  ])("$name: shown at once, stored newest first with one read and one write", (c) => {
    const old = Array.from({ length: c.stored }, (_, i) => ({
      ...run(`old${i}`),
      id: `old${i}`,
      timestamp: new Date(T0 - (i + 1) * 1000).toISOString(),
    }));
    localStorage.setItem(HISTORY_KEY, JSON.stringify(old));
    const page = createHistoryStore();
    page.addHistoryEntry(run("first"));
    const getItem = vi.spyOn(localStorage, "getItem");
    const setItem = vi.spyOn(localStorage, "setItem");
    for (let i = 0; i < c.adds; i++) {
      vi.advanceTimersByTime(1);
      page.addHistoryEntry(run(`n${i}`));
    }
    expect(page.history.value.length).toBe(Math.min(500, c.adds + 1 + c.stored));
    expect(page.history.value[0].widgetId).toBe(`n${c.adds - 1}`);
    expect(historyCalls(setItem)).toBe(0);
    vi.advanceTimersByTime(HISTORY_WRITE_MS);
    expect(historyCalls(getItem)).toBe(1);
    expect(historyCalls(setItem)).toBe(1);
    const ids = storedIds();
    expect(ids.length).toBe(Math.min(500, c.adds + 1 + c.stored));
    expect(ids.slice(0, c.kept)).toEqual(
      Array.from({ length: c.kept }, (_, i) => `n${c.adds - 1 - i}`),
    );
    expect(page.history.value.map((e) => e.widgetId)).toEqual(ids);
  });

  // Times in ms from the start; every page has written once at 0.
  it.each([
    {
      name: "another page's entry made between two of this page's stays between them",
      steps: [
        [100, "main", "add", "m2"],
        [300, "tray", "add", "t1"],
        [500, "main", "add", "m3"],
      ],
      stored: ["m3", "t1", "m2", "t0", "m0"],
    },
    {
      name: "a clear in this page drops its queued adds and survives a later add in another",
      steps: [
        [100, "main", "add", "m2"],
        [200, "main", "clear", ""],
        [400, "tray", "add", "t1"],
      ],
      stored: ["t1"],
    },
    {
      name: "a clear in another page stays cleared by this page's later adds",
      steps: [
        [300, "tray", "clear", ""],
        [400, "main", "add", "m2"],
      ],
      stored: ["m2"],
    },
    {
      name: "recording switched off in another page: no later add is queued, earlier ones stay",
      steps: [
        [100, "main", "add", "m2"],
        [200, "tray", "off", ""],
        [300, "main", "add", "m3"],
      ],
      stored: ["m2", "t0", "m0"],
    },
  ] as const)("$name", ({ steps, stored: expected }) => {
    const pages = { main: createHistoryStore(), tray: createHistoryStore() };
    pages.main.addHistoryEntry(run("m0"));
    pages.tray.addHistoryEntry(run("t0"));
    let now = 0;
    for (const [at, page, op, widget] of steps) {
      vi.advanceTimersByTime(at - now);
      now = at;
      if (op === "add") pages[page].addHistoryEntry(run(widget));
      else if (op === "clear") pages[page].clearHistory();
      else pages[page].toggleHistory(false);
    }
    vi.advanceTimersByTime(HISTORY_WRITE_MS);
    expect(storedIds()).toEqual(expected);
  });

  it("an update of a queued entry is stored with it; a streamed run's end is stored at once", () => {
    const page = createHistoryStore();
    page.addHistoryEntry(run("a"));
    const id = page.addHistoryEntry(run("s", true, { result: "Running: x" }))!;
    page.deferHistoryUpdate(id, { result: "piece" });
    expect(page.history.value[0].result).toBe("piece");
    vi.advanceTimersByTime(HISTORY_WRITE_MS);
    expect(stored()[0]).toMatchObject({ widgetId: "s", result: "piece" });
    page.addHistoryEntry(run("b"));
    page.updateHistoryEntry(id, { result: "done" });
    expect(storedIds()).toEqual(["b", "s", "a"]);
    expect(stored()[1].result).toBe("done");
  });

  it("stores what is queued at once when flushed or when the page goes away", async () => {
    const page = createHistoryStore();
    page.addHistoryEntry(run("a"));
    page.addHistoryEntry(run("b"));
    page.flushHistory();
    expect(storedIds()).toEqual(["b", "a"]);
    const setItem = vi.spyOn(localStorage, "setItem");
    page.flushHistory();
    expect(setItem).not.toHaveBeenCalled();

    vi.resetModules();
    const { useHistory } = await import("./history");
    const shared = useHistory();
    vi.advanceTimersByTime(HISTORY_WRITE_MS);
    shared.addHistoryEntry(run("c"));
    shared.addHistoryEntry(run("d"));
    expect(storedIds()).toEqual(["c", "b", "a"]);
    window.dispatchEvent(new Event("pagehide"));
    expect(storedIds()).toEqual(["d", "c", "b", "a"]);
  });
});
