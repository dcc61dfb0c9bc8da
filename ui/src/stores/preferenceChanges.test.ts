import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge, removeFakeBridge, type FakeBridge } from "@/testing/fakeBridge";
import { nativeDefaults, preferencesFile, type PreferencesFile } from "@/testing/preferencesFile";
import {
  createPreferencesStore,
  PREFERENCES_DEBOUNCE_MS,
  type PreferencesStore,
} from "./preferences";

// Two stores over one file play two windows, each with its own copy of the record.
describe("preference saves from several windows", () => {
  let fake: FakeBridge;
  let file: PreferencesFile;
  let main: PreferencesStore;
  let quick: PreferencesStore;

  beforeEach(async () => {
    vi.useFakeTimers();
    vi.spyOn(console, "error").mockImplementation(() => {});
    fake = installFakeBridge();
    file = preferencesFile(fake, { ...nativeDefaults(), quickAccessOrder: ["w1", "w2", "w3"] });
    main = createPreferencesStore();
    quick = createPreferencesStore();
    await main.loadPreferences();
    await quick.loadPreferences();
  });
  afterEach(() => {
    removeFakeBridge();
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  const settle = () => vi.advanceTimersByTimeAsync(PREFERENCES_DEBOUNCE_MS);

  it("stores every window's change to its own member, and a change made elsewhere since", async () => {
    await quick.updatePreference("quickAccessOrder", ["w3", "w1", "w2"]);
    await settle();
    // The bar is dragged: the native side writes the new edge itself.
    file.record.anchor = { ...file.record.anchor, edge: "left", positionPercent: 0.25 };
    await main.updatePreference("showConsole", true);
    await settle();
    expect(file.record).toMatchObject({ showConsole: true, quickAccessOrder: ["w3", "w1", "w2"] });
    expect(file.record.anchor).toMatchObject({ edge: "left", positionPercent: 0.25 });

    // A member this window saved and another one changed afterwards is not written back again.
    await main.updatePreference("quickAccessOrder", ["w2"]);
    await settle();
    await quick.updatePreference("anchor", { ...quick.preferences.value.anchor, width: 50 });
    await settle();
    expect(file.record).toMatchObject({ showConsole: true, quickAccessOrder: ["w2"] });
    expect(file.record.anchor).toMatchObject({ edge: "left", width: 50 });
  });

  it("stores changes of different anchor members from two windows", async () => {
    const anchorOf = (store: PreferencesStore) => store.preferences.value.anchor;
    await quick.updatePreference("anchor", { ...anchorOf(quick), color: "#ff0000", width: 44 });
    await settle();
    await main.updatePreference("anchor", { ...anchorOf(main), show: false });
    await settle();
    file.record.anchor = { ...file.record.anchor, edge: "bottom" };
    await quick.updatePreference("anchor", { ...anchorOf(quick), height: 6 });
    await settle();
    expect(file.record.anchor).toEqual({
      show: false,
      edge: "bottom",
      positionPercent: 0.9,
      color: "#ff0000",
      width: 44,
      height: 6,
    });
  });

  it("writes nothing when a change is undone before its save", async () => {
    await main.updatePreference("autoStartMonitors", false);
    await vi.advanceTimersByTimeAsync(0);
    const before = fake.callsOf("save_preferences").length;
    file.record.showConsole = true;
    await main.updatePreference("showConsole", true);
    await main.updatePreference("showConsole", false);
    await settle();
    expect(fake.callsOf("save_preferences")).toHaveLength(before);
    expect(file.record).toMatchObject({ showConsole: true, autoStartMonitors: false });
  });

  it("keeps a change when the stored record cannot be read, and saves it once it can", async () => {
    const read = fake.handlers.get("load_preferences")!;
    fake.on("load_preferences", () => {
      throw "Failed to read preferences file: Permission denied (os error 13)";
    });
    await main.updatePreference("showConsole", true);
    await settle();
    expect(fake.callsOf("save_preferences")).toEqual([]);
    expect(console.error).toHaveBeenCalledWith(
      "Failed to save preferences:",
      "Failed to read preferences file: Permission denied (os error 13)",
    );
    fake.on("load_preferences", read);
    await vi.advanceTimersByTimeAsync(5000);
    expect(file.record.showConsole).toBe(true);
  });
});
