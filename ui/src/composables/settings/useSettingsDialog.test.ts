import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge, removeFakeBridge, type FakeBridge } from "@/testing/fakeBridge";
import { PREFERENCES_DEBOUNCE_MS, usePreferences } from "@/stores/preferences";
import { nativeDefaults, preferencesFile } from "@/testing/preferencesFile";
import { dataDirectoryText } from "./dataDirectory";
import { DIRECTORY_ERROR, useSettingsDialog } from "./useSettingsDialog";

describe("data directory text", () => {
  it.each([
    [
      "C:\\Users\\me\\AppData\\Roaming\\Tessaline\\workspaces\\",
      "C:/Users/me/AppData/Roaming/Tessaline",
    ],
    ["/home/me/.local/share/Tessaline/workspaces", "/home/me/.local/share/Tessaline"],
    ["/home/me/.local/share/Tessaline/workspaces///", "/home/me/.local/share/Tessaline"],
    ["workspaces", "workspaces"],
  ])("%s shows as %s", (answer, shown) => {
    expect(dataDirectoryText(answer)).toBe(shown);
  });
});

describe("settings dialog logic", () => {
  let fake: FakeBridge;
  beforeEach(() => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    fake = installFakeBridge();
  });
  afterEach(() => {
    removeFakeBridge();
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it("loads the directory, or says it could not", async () => {
    const s = useSettingsDialog();
    fake.on("get_workspaces_directory", () => "/d/Tessaline/workspaces/");
    await s.loadDirectory();
    expect(s.directory.value).toBe("/d/Tessaline");
    fake.on("get_workspaces_directory", () => {
      throw "unknown path";
    });
    await s.loadDirectory();
    expect(s.directory.value).toBe(DIRECTORY_ERROR);
    expect(s.directoryLoading.value).toBe(false);
  });

  it("turns the launch-at-login box back when the service fails", async () => {
    const s = useSettingsDialog();
    fake.on("plugin:autostart|enable", () => null);
    await s.setLaunchAtLogin(true);
    expect(s.launchAtLogin.value).toBe(true);
    fake.on("plugin:autostart|disable", () => {
      throw "Failed to remove autostart entry: Permission denied (os error 13)";
    });
    await s.setLaunchAtLogin(false);
    expect(s.launchAtLogin.value).toBe(true);
  });

  it("changes only the stored anchor's show, writes it, then toggles the bar", async () => {
    vi.useFakeTimers();
    const anchor = { ...nativeDefaults().anchor, show: false, edge: "left", positionPercent: 0.3 };
    const file = preferencesFile(fake, { ...nativeDefaults(), firstLaunch: false, anchor });
    const order: string[] = [];
    const write = fake.handlers.get("save_preferences")!;
    fake
      .on("save_preferences", (args) => {
        order.push("save");
        return write(args);
      })
      .on("toggle_anchor_window", () => {
        order.push("toggle");
        throw "Failed to create anchor window";
      });
    // The page's copy still holds the edge from before the bar was dragged.
    const prefs = usePreferences();
    prefs.preferences.value.anchor.edge = "top";
    await useSettingsDialog().setAnchorShown(true);
    expect(order).toEqual(["save", "toggle"]);
    expect(file.record).toMatchObject({ firstLaunch: false, anchor: { ...anchor, show: true } });
    expect(fake.callsOf("toggle_anchor_window")).toEqual([{ show: true }]);
    expect(prefs.preferences.value.anchor.show).toBe(true);

    // The bar is dragged once more; the page's next save leaves its place alone.
    file.record.anchor.edge = "bottom";
    await prefs.updatePreference("showConsole", true);
    await vi.advanceTimersByTimeAsync(PREFERENCES_DEBOUNCE_MS);
    expect(file.record).toMatchObject({
      showConsole: true,
      anchor: { ...anchor, show: true, edge: "bottom" },
    });
  });

  it("still switches the bar when the stored preferences cannot be read", async () => {
    fake
      .on("load_preferences", () => {
        throw "Failed to read preferences file: Permission denied (os error 13)";
      })
      .on("toggle_anchor_window", () => null);
    await useSettingsDialog().setAnchorShown(false);
    expect(usePreferences().preferences.value.anchor.show).toBe(false);
    expect(fake.callsOf("toggle_anchor_window")).toEqual([{ show: false }]);
  });
});
