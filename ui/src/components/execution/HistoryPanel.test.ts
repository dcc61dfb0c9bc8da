import { flushPromises, mount, type VueWrapper } from "@vue/test-utils";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { useDialog } from "@/composables/frame/useDialog";
import { HISTORY_ENABLED_KEY, useHistory, type NewHistoryEntry } from "@/stores/history";
import { usePreferences } from "@/stores/preferences";
import { installFakeBridge, removeFakeBridge } from "@/testing/fakeBridge";
import { nativeDefaults } from "@/testing/preferencesFile";
import HistoryPanel from "./HistoryPanel.vue";

const entry = (success: boolean, more: Partial<NewHistoryEntry> = {}): NewHistoryEntry => ({
  widgetId: "w",
  widgetName: "Build",
  workspaceId: "ws",
  workspaceName: "Dev",
  actionType: "command",
  success,
  result: "done",
  duration: 10,
  ...more,
});
const lines = (n: number) => Array.from({ length: n }, (_, i) => `line ${i + 1}`).join("\n");

describe("HistoryPanel", () => {
  let wrapper: VueWrapper;
  const history = () => useHistory();

  beforeAll(() => {
    localStorage.clear();
    installFakeBridge()
      .on("load_preferences", nativeDefaults)
      .on("save_preferences", () => null);
  });
  afterAll(removeFakeBridge);
  beforeEach(() => {
    history().clearHistory();
    history().toggleHistory(true);
    wrapper = mount(HistoryPanel, { props: { isOpen: true }, attachTo: document.body });
  });
  afterEach(() => wrapper.unmount());

  const cards = () =>
    wrapper
      .findAll(".stat-card")
      .map((c) => `${c.find(".stat-label").text()}=${c.find(".stat-value").text()}`);

  it("with no entries shows zero totals, no rate or average, and the empty text", () => {
    expect(wrapper.find("h2").text()).toBe("Execution History");
    expect(cards()).toEqual(["Total Executions=0", "Successful=0", "Failed=0"]);
    // The panel's texts have one blank on each side, as the user's page draws them.
    expect(wrapper.find(".history-empty").element.textContent).toBe(" No execution history yet ");
    expect(wrapper.find(".clear-button").element.textContent).toBe(" Clear History ");
    expect(wrapper.find(".enable-toggle").element.textContent).toBe(" Enable history tracking ");
  });

  it("shows totals, the rate to one place and the rounded average", async () => {
    history().addHistoryEntry(entry(true, { duration: 10 }));
    history().addHistoryEntry(entry(false, { duration: 15 }));
    history().addHistoryEntry(entry(true, { duration: 20 }));
    await flushPromises();
    expect(cards()).toEqual([
      "Total Executions=3",
      "Successful=2",
      "Failed=1",
      "Success Rate=66.7%",
      "Avg Duration=15ms",
    ]);
    history().clearHistory();
    history().addHistoryEntry(entry(false, { duration: 0 }));
    await flushPromises();
    expect(cards()).toEqual(["Total Executions=1", "Successful=0", "Failed=1"]);
  });

  it("draws each entry with its outcome, names, type, duration and age", async () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(Date.parse("2026-05-20T12:00:00.000Z"));
    history().addHistoryEntry(entry(false, { result: undefined, error: "boom", duration: 42 }));
    vi.setSystemTime(Date.parse("2026-05-20T12:01:30.000Z"));
    await wrapper.setProps({ isOpen: false });
    await wrapper.setProps({ isOpen: true });
    vi.useRealTimers();
    const card = wrapper.find(".history-entry");
    expect(card.classes()).toContain("failed");
    expect(card.find(".lucide-circle-x").exists()).toBe(true);
    expect(card.find(".entry-widget").text()).toBe("Build");
    expect(card.find(".entry-workspace").text()).toBe("(Dev)");
    expect(card.find(".entry-time").text()).toBe("1m ago");
    expect(card.find(".entry-type").text()).toBe("command");
    expect(card.find(".entry-duration").text()).toBe("42ms");
    expect(card.find(".entry-result").exists()).toBe(false);
    expect(card.find(".entry-error").text()).toBe("boom");
  });

  it("lists only the newest 100 entries", async () => {
    for (let i = 0; i < 120; i++) history().addHistoryEntry(entry(true, { widgetName: `n${i}` }));
    await flushPromises();
    const names = wrapper.findAll(".entry-widget");
    expect(names.length).toBe(100);
    expect(names[0].text()).toBe("n119");
  });

  it("folds long texts to their last 5 lines and unfolds them on a click, not while selecting", async () => {
    history().addHistoryEntry(entry(true, { result: lines(5), widgetName: "short" }));
    history().addHistoryEntry(entry(false, { result: lines(6), error: lines(7) }));
    await flushPromises();
    const [long, short] = wrapper.findAll(".history-entry");
    const result = () => long.find(".entry-result");
    expect(result().text()).toBe(
      `${lines(6).split("\n").slice(1).join("\n")} ... (click to expand)`,
    );
    expect(result().attributes("title")).toBe("Click to expand/collapse");
    expect(long.find(".entry-error").text()).toContain("line 3\nline 4");
    await result().trigger("click");
    expect(result().text()).toBe(lines(6));
    expect(long.find(".entry-error").text()).toBe(lines(7));
    const selection = vi.spyOn(window, "getSelection").mockReturnValue({
      toString: () => "line 2",
    } as Selection);
    await result().trigger("click");
    expect(result().text()).toBe(lines(6));
    selection.mockRestore();
    await short.find(".entry-result").trigger("click");
    expect(short.find(".entry-result").text()).toBe(lines(5));
    expect(short.find(".entry-result").attributes("title")).toBeUndefined();
    // Unfolded stays unfolded across closing and reopening.
    await wrapper.setProps({ isOpen: false });
    await wrapper.setProps({ isOpen: true });
    expect(wrapper.find(".entry-result").text()).toBe(lines(6));
  });

  it("switches recording and clears after confirmation only", async () => {
    history().addHistoryEntry(entry(true));
    await flushPromises();
    const box = wrapper.find<HTMLInputElement>('.enable-toggle input[type="checkbox"]');
    expect(box.element.checked).toBe(true);
    await box.setValue(false);
    expect(localStorage.getItem(HISTORY_ENABLED_KEY)).toBe("false");
    expect(history().historyEnabled.value).toBe(false);

    const dialog = useDialog();
    await wrapper.find(".clear-button").trigger("click");
    expect(dialog.dialogState).toMatchObject({
      isOpen: true,
      type: "confirm",
      message: "Are you sure you want to clear all execution history?",
    });
    dialog.closeDialog(false);
    await flushPromises();
    expect(history().history.value.length).toBe(1);
    await wrapper.find(".clear-button").trigger("click");
    dialog.closeDialog(true);
    await flushPromises();
    expect(history().history.value).toEqual([]);
    expect(wrapper.find(".history-empty").exists()).toBe(true);
  });

  it("the settings row sets the summary length in the preferences", async () => {
    expect(wrapper.find("#output-lines").exists()).toBe(false);
    await wrapper.find(".settings-button").trigger("click");
    const field = wrapper.find<HTMLInputElement>("#output-lines");
    expect(field.element.value).toBe("10");
    expect(wrapper.find('label[for="output-lines"]').text()).toBe(
      "Number of output lines to store:",
    );
    await field.setValue("25");
    expect(usePreferences().preferences.value.historyMaxOutputLines).toBe(25);
    await wrapper.find(".settings-button").trigger("click");
    expect(wrapper.find("#output-lines").exists()).toBe(false);
  });

  it("closes from the close button and the overlay, not from a click inside", async () => {
    await wrapper.find(".history-panel").trigger("click");
    expect(wrapper.emitted("close")).toBeUndefined();
    await wrapper.find(".history-overlay").trigger("click");
    await wrapper.find(".close-button").trigger("click");
    expect(wrapper.emitted("close")?.length).toBe(2);
    await wrapper.setProps({ isOpen: false });
    expect(wrapper.find(".history-overlay").exists()).toBe(false);
  });
});
