import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge, removeFakeBridge, type FakeBridge } from "@/testing/fakeBridge";
import { createPreferencesStore, type PreferencesStore } from "@/stores/preferences";
import {
  AUTO_CHECK_DELAY_MS,
  createUpdateManager,
  UPDATES_NOT_CONFIGURED,
} from "./useUpdateManager";
import { checkedToday, formatUpdateCheck, updateCheckStamp } from "./updateStamp";

const offer = {
  id: 7,
  currentVersion: "1.5.0",
  version: "1.6.0",
  date: "2026-12-01T00:00:00Z",
  body: "Fixes",
  rawJson: {},
};

/** An updater that offers `offer` (or nothing) and streams three events on download. */
function fakeUpdater(fake: FakeBridge, offered: typeof offer | null) {
  fake.on("plugin:updater|check", () => offered);
  fake.on("plugin:updater|download", (args) => {
    fake.deliver("update-download", { id: args.id, event: "Started" });
    fake.deliver("update-download", { id: args.id, event: "Progress", chunkLength: 10 });
    fake.deliver("update-download", { id: 99, event: "Progress", chunkLength: 1000 });
    fake.deliver("update-download", { id: args.id, event: "Finished" });
    return null;
  });
  fake.on("plugin:updater|install", () => null);
}

describe("update manager", () => {
  let fake: FakeBridge;
  let prefs: PreferencesStore;
  let log: ReturnType<typeof vi.spyOn>;
  let logError: ReturnType<typeof vi.spyOn>;
  beforeEach(async () => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date(2026, 11, 15, 9, 30, 5));
    log = vi.spyOn(console, "log").mockImplementation(() => {});
    logError = vi.spyOn(console, "error").mockImplementation(() => {});
    fake = installFakeBridge();
    fake.on("load_preferences", () => ({})).on("save_preferences", () => null);
    prefs = createPreferencesStore();
    await prefs.loadPreferences();
  });
  afterEach(() => {
    removeFakeBridge();
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it("records the check and the offered version, or that nothing is offered", async () => {
    fakeUpdater(fake, offer);
    const m = createUpdateManager(prefs, { flushPendingSaves: async () => {} });
    await expect(m.checkForUpdates()).resolves.toEqual({
      available: true,
      currentVersion: "1.5.0",
      latestVersion: "1.6.0",
      body: "Fixes",
    });
    expect(prefs.preferences.value.lastUpdateCheck).toBe("20261215093005");
    expect(prefs.preferences.value.availableVersion).toBe("1.6.0");

    fakeUpdater(fake, null);
    await expect(m.checkForUpdates()).resolves.toEqual({ available: false, currentVersion: "" });
    expect(m.updateInfo.value).toEqual({ available: false, currentVersion: "" });
    expect(prefs.preferences.value.availableVersion).toBeNull();
    expect(m.isChecking.value).toBe(false);
  });

  it("shows a rejected call's own text and records no time", async () => {
    fake.on("plugin:updater|check", () => {
      throw "Failed to fetch the update manifest: HTTP 500";
    });
    const m = createUpdateManager(prefs, { flushPendingSaves: async () => {} });
    await expect(m.checkForUpdates()).resolves.toBeNull();
    expect(m.checkError.value).toBe("Failed to fetch the update manifest: HTTP 500");
    expect(m.updatesConfigured.value).toBe(true);
    expect(prefs.preferences.value.lastUpdateCheck).toBeNull();
    expect(await m.downloadUpdate()).toBe(false);
    expect(m.downloadError.value).toBe("Failed to fetch the update manifest: HTTP 500");
  });

  it.each([
    ["an absent updater service", "Command plugin:updater|check not found"],
    ["an updater without an address", UPDATES_NOT_CONFIGURED],
  ])("reads %s as not configured, with no error", async (_name, text) => {
    fake.on("plugin:updater|check", () => {
      throw text;
    });
    const m = createUpdateManager(prefs, { flushPendingSaves: async () => {} });
    await m.checkForUpdates();
    expect(m.updatesConfigured.value).toBe(false);
    expect(m.checkError.value).toBeNull();
    expect(logError).not.toHaveBeenCalled();
  });

  it("downloads a fresh offer, counts only its own chunks, and installs after the saves", async () => {
    fakeUpdater(fake, offer);
    const flushed: string[] = [];
    const m = createUpdateManager(
      prefs,
      { flushPendingSaves: async () => void flushed.push("stats") },
      { flushHistory: () => void flushed.push("history") },
    );
    expect(await m.installUpdate()).toBe(false);
    expect(m.downloadError.value).toBe("No update ready to install");

    expect(await m.downloadUpdate()).toBe(true);
    expect(m.isUpdateReadyToInstall.value).toBe(true);
    expect(m.isDownloading.value).toBe(false);
    expect(log).toHaveBeenCalledWith("Downloaded 10 bytes");
    expect(log).not.toHaveBeenCalledWith("Downloaded 1010 bytes");
    expect(fake.callsOf("plugin:updater|download")).toEqual([{ id: 7 }]);

    expect(await m.installUpdate()).toBe(true);
    expect(flushed).toEqual(["history", "stats"]);
    expect(fake.callsOf("plugin:updater|install")).toEqual([{ id: 7 }]);

    fake.on("plugin:updater|install", () => {
      throw "Cannot install: the folder of the executable is not writable";
    });
    expect(await m.installUpdate()).toBe(false);
    expect(m.downloadError.value).toBe(
      "Cannot install: the folder of the executable is not writable",
    );
    m.clearUpdateInfo();
    expect(m.isUpdateReadyToInstall.value).toBe(false);
    expect(await m.installUpdate()).toBe(false);
  });

  it("says when a download finds nothing offered", async () => {
    fakeUpdater(fake, null);
    const m = createUpdateManager(prefs, { flushPendingSaves: async () => {} });
    expect(await m.downloadUpdate()).toBe(false);
    expect(m.downloadError.value).toBe("No update available");
    expect(fake.callsOf("plugin:updater|download")).toEqual([]);
  });

  it.each([
    ["checks 20 s after start when never checked", true, null, 1],
    ["checks when the last check was yesterday", true, "20261214235959", 1],
    ["checks when the same day of another month", true, "20261115093005", 1],
    ["skips a second check on the same day", true, "20261215000001", 0],
    ["never checks when switched off", false, "20200101000000", 0],
  ])("automatic check: %s", async (_name, automatic, last, checks) => {
    fakeUpdater(fake, offer);
    prefs.preferences.value.checkForUpdatesAutomatically = automatic;
    prefs.preferences.value.lastUpdateCheck = last;
    const m = createUpdateManager(prefs, { flushPendingSaves: async () => {} });
    m.initAutoUpdate();
    m.initAutoUpdate();
    await vi.advanceTimersByTimeAsync(AUTO_CHECK_DELAY_MS - 1);
    expect(fake.callsOf("plugin:updater|check")).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    // A found update is downloaded at once: one check of its own, one for the download.
    expect(fake.callsOf("plugin:updater|check")).toHaveLength(checks * 2);
    expect(m.isUpdateReadyToInstall.value).toBe(checks > 0);
  });
});

describe("update check stamp", () => {
  it("is fourteen local digits, read back by day", () => {
    const at = new Date(2026, 0, 2, 3, 4, 5);
    expect(updateCheckStamp(at)).toBe("20260102030405");
    expect(checkedToday("20260102235959", at)).toBe(true);
    expect(checkedToday("", at)).toBe(false);
    expect(formatUpdateCheck(null)).toBe("Never");
    expect(formatUpdateCheck("20260102030405")).toBe(at.toLocaleString());
  });
});
