import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge, removeFakeBridge, type FakeBridge } from "@/testing/fakeBridge";
import { preferencesFile, type PreferencesFile } from "@/testing/preferencesFile";
import type { UserPreferences } from "@/types/records";
import { createPreferencesStore, pageDefaults } from "./preferences";

const stored: UserPreferences = {
  firstLaunch: false,
  autoStartMonitors: false,
  anchor: { show: true, edge: "left", positionPercent: 0.5, color: "", width: 30, height: 3 },
  showConsole: true,
  checkForUpdatesAutomatically: true,
  lastUpdateCheck: "20251212080000",
  workspacesOrder: ["b", "a"],
  workspacesHidden: [],
  templatesOrder: [],
  quickAccessOrder: [],
  helpTooltipsShown: ["mode-toggle"],
};

describe("preferences store", () => {
  let fake: FakeBridge;
  let file: PreferencesFile;
  beforeEach(() => {
    vi.useFakeTimers();
    vi.spyOn(console, "error").mockImplementation(() => {});
    fake = installFakeBridge();
    file = preferencesFile(fake, stored);
  });
  afterEach(() => {
    removeFakeBridge();
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it("puts the stored record over fresh defaults and writes nothing back when it is complete", async () => {
    const store = createPreferencesStore();
    store.preferences.value.historyMaxOutputLines = 99;
    store.preferences.value.availableVersion = "2.0.0";
    const loaded = await store.loadPreferences();
    expect(loaded).toEqual({ ...stored, availableVersion: null, historyMaxOutputLines: 10 });
    expect(fake.callsOf("save_preferences")).toEqual([]);
    // The defaults are never shared with a record.
    loaded.workspacesHidden.push("x");
    expect(pageDefaults().workspacesHidden).toEqual([]);
  });

  it("writes back after a load only the members the answer lacked", async () => {
    const partial: Partial<UserPreferences> = { ...stored };
    delete partial.quickAccessOrder;
    delete partial.lastUpdateCheck;
    fake.on("load_preferences", () => partial);
    const loaded = await createPreferencesStore().loadPreferences();
    expect(loaded).toMatchObject({ quickAccessOrder: [], lastUpdateCheck: null });
    expect(fake.callsOf("save_preferences")).toHaveLength(1);
    expect(file.record).toEqual({ ...stored, quickAccessOrder: [], lastUpdateCheck: null });
  });

  it("keeps the defaults in memory only when the load fails", async () => {
    fake.on("load_preferences", () => {
      throw "Failed to read preferences file: Permission denied (os error 13)";
    });
    const store = createPreferencesStore();
    await expect(store.loadPreferences()).resolves.toEqual(pageDefaults());
    expect(store.lastLoadFailed.value).toBe(true);
    expect(fake.callsOf("save_preferences")).toEqual([]);
  });

  it("saves a reset at once with the page defaults", async () => {
    const store = createPreferencesStore();
    await store.loadPreferences();
    await store.resetPreferences();
    const last = fake.callsOf("save_preferences").at(-1);
    expect(last).toEqual({ preferences: pageDefaults() });
    expect(pageDefaults().anchor).toEqual({
      show: true,
      edge: "top",
      positionPercent: 0.9,
      color: "var(--accent-primary)",
      width: 30,
      height: 4,
    });
  });

  it("throttles changes: the first at once, the rest in one trailing save", async () => {
    const store = createPreferencesStore();
    await store.loadPreferences();
    await store.updatePreference("showConsole", false);
    await vi.advanceTimersByTimeAsync(0);
    await store.updatePreference("autoStartMonitors", true);
    await store.updatePreferences({ anchor: { ...store.preferences.value.anchor, show: false } });
    expect(fake.callsOf("save_preferences")).toHaveLength(1);
    expect(file.record).toMatchObject({ showConsole: false, autoStartMonitors: false });
    await vi.advanceTimersByTimeAsync(2000);
    expect(fake.callsOf("save_preferences")).toHaveLength(2);
    expect(file.record).toMatchObject({ showConsole: false, autoStartMonitors: true });
    expect(file.record.anchor).toEqual({ ...stored.anchor, show: false });
  });

  it("flushes a scheduled change at once and nothing when nothing waits", async () => {
    const store = createPreferencesStore();
    await store.flushPendingSaves();
    expect(fake.calls).toEqual([]);
    await store.loadPreferences();
    await store.updatePreference("showConsole", false);
    await vi.advanceTimersByTimeAsync(0);
    await store.updatePreference("showConsole", true);
    await store.flushPendingSaves();
    expect(fake.callsOf("save_preferences")).toHaveLength(2);
    expect(file.record.showConsole).toBe(true);
    await vi.advanceTimersByTimeAsync(5000);
    expect(fake.callsOf("save_preferences")).toHaveLength(2);
  });
});
