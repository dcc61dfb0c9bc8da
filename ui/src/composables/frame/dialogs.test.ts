import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createPreferencesStore } from "@/stores/preferences";
import { installFakeBridge, removeFakeBridge } from "@/testing/fakeBridge";
import { nativeDefaults } from "@/testing/preferencesFile";
import { findHelpTooltip } from "./helpCatalogue";
import { placeTooltip } from "./tooltipPlacement";
import { createDialog } from "./useDialog";
import { createHelpTooltips } from "./useHelpTooltips";
import { createNotifications } from "./useNotifications";

describe("dialog", () => {
  it("opens with the defaults of each kind and answers the caller once", async () => {
    const dialog = createDialog();
    const answer = dialog.showConfirm("Delete?");
    expect(dialog.dialogState).toMatchObject({
      isOpen: true,
      type: "confirm",
      title: "Confirm",
      kind: "warning",
    });
    dialog.closeDialog(true);
    await expect(answer).resolves.toBe(true);
    expect(dialog.dialogState.isOpen).toBe(false);
    expect(dialog.dialogState.message).toBe("Delete?");

    const prompt = dialog.showPrompt("Name?");
    expect(dialog.dialogState).toMatchObject({
      type: "prompt",
      title: "Input",
      kind: "info",
      defaultValue: "",
    });
    dialog.closeDialog("typed");
    await expect(prompt).resolves.toBe("typed");
  });

  it.each([
    ["alert", (d: ReturnType<typeof createDialog>) => d.showAlert("a"), undefined],
    ["confirm", (d: ReturnType<typeof createDialog>) => d.showConfirm("c"), false],
    ["prompt", (d: ReturnType<typeof createDialog>) => d.showPrompt("p", "x"), null],
  ] as const)("a replaced %s answers its cancel value", async (_type, show, cancelValue) => {
    const dialog = createDialog();
    const earlier = show(dialog);
    const later = dialog.showAlert("replacement", "Oops");
    await expect(earlier).resolves.toBe(cancelValue);
    expect(dialog.dialogState).toMatchObject({
      isOpen: true,
      type: "alert",
      message: "replacement",
    });
    dialog.closeDialog(undefined);
    await expect(later).resolves.toBeUndefined();
  });
});

describe("notifications", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("removes a toast after its duration, 5 s by default, and keeps one with duration 0", () => {
    const { notifications, addNotification, removeNotification } = createNotifications();
    addNotification({ type: "success", title: "Saved" });
    const sticky = addNotification({ type: "error", title: "Stays", duration: 0 });
    addNotification({ type: "info", title: "Short", duration: 1000 });
    vi.advanceTimersByTime(1000);
    expect(notifications.value.map((n) => n.title)).toEqual(["Saved", "Stays"]);
    vi.advanceTimersByTime(4000);
    expect(notifications.value.map((n) => n.title)).toEqual(["Stays"]);
    removeNotification(sticky.id);
    expect(notifications.value).toEqual([]);
  });
});

describe("help tooltips", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    installFakeBridge()
      .on("load_preferences", nativeDefaults)
      .on("save_preferences", () => null);
    document.body.innerHTML = '<div class="mode-toggle-container"></div>';
  });
  afterEach(() => {
    removeFakeBridge();
    vi.useRealTimers();
    vi.restoreAllMocks();
    document.body.innerHTML = "";
  });

  it("shows a tip once: dismissing records its id a single time", () => {
    const prefs = createPreferencesStore();
    const tips = createHelpTooltips(prefs);
    const entry = findHelpTooltip("mode-toggle")!;
    tips.showHelpTooltip(entry);
    expect(tips.currentTooltip.value?.id).toBe("mode-toggle");
    expect(tips.targetElement.value).toBe(document.querySelector(".mode-toggle-container"));
    tips.dismissCurrentTooltip();
    tips.showHelpTooltip(entry);
    tips.dismissCurrentTooltip();
    expect(tips.currentTooltip.value).toBeNull();
    expect(prefs.preferences.value.helpTooltipsShown).toEqual(["mode-toggle"]);
  });

  it("skips a tip without target and drops a request while another tip shows", () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const tips = createHelpTooltips(createPreferencesStore());
    tips.showHelpTooltip(findHelpTooltip("history-panel")!);
    expect(warn).toHaveBeenCalledWith("[HelpTooltip] Element not found for tooltip: history-panel");
    expect(tips.currentTooltip.value).toBeNull();

    tips.showHelpTooltip(findHelpTooltip("mode-toggle")!);
    tips.showHelpTooltip(findHelpTooltip("terminal-button")!, document.body);
    expect(tips.currentTooltip.value?.id).toBe("mode-toggle");
    tips.closeCurrentTooltip();
    tips.showHelpTooltip(findHelpTooltip("mode-toggle")!);
    expect(tips.currentTooltip.value?.id).toBe("mode-toggle");
  });

  it.each([
    {
      name: "below and centred",
      rect: { top: 100, bottom: 140, left: 400, width: 100 },
      at: { top: 152, left: 290 },
    },
    {
      name: "pulled in from the right edge",
      rect: { top: 100, bottom: 140, left: 950, width: 40 },
      at: { top: 152, left: 664 },
    },
    {
      name: "kept off the left edge",
      rect: { top: 100, bottom: 140, left: 0, width: 20 },
      at: { top: 16, left: 16 },
      height: 200,
    },
    {
      name: "above a target near the bottom",
      rect: { top: 600, bottom: 640, left: 400, width: 100 },
      at: { top: 438, left: 290 },
    },
  ])("places a tip $name", ({ rect, at, height = 768 }) => {
    expect(placeTooltip(rect, 1000, height)).toEqual(at);
  });
});
