import { flushPromises, mount } from "@vue/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { defineComponent, h, inject, nextTick } from "vue";
import {
  CLOSE_HELP_TOOLTIP_KEY,
  NOTIFY_KEY,
  SHOW_HELP_TOOLTIP_KEY,
  type CloseHelpTooltip,
  type Notify,
  type ShowHelpTooltip,
} from "@/composables/frame/provided";
import { findHelpTooltip } from "@/composables/frame/helpCatalogue";
import { useHelpTooltips } from "@/composables/frame/useHelpTooltips";
import { usePreferences } from "@/stores/preferences";
import { ACTIVE_THEME_TOKENS_KEY } from "@/stores/themes";
import { testWidget, testWorkspace } from "@/testing/dashboardStore";
import { installFakeBridge, removeFakeBridge, type FakeBridge } from "@/testing/fakeBridge";
import App from "./App.vue";
import { LOADED } from "@/testing/waits";

describe("App provides the frame's functions", () => {
  let injected: { notify?: Notify; show?: ShowHelpTooltip; close?: CloseHelpTooltip } = {};
  // Stands in for a component below the frame; it notifies during its own set-up, before the
  // toast list is mounted, which must pass silently.
  const Child = defineComponent({
    setup() {
      injected = {
        notify: inject(NOTIFY_KEY, undefined),
        show: inject(SHOW_HELP_TOOLTIP_KEY, undefined),
        close: inject(CLOSE_HELP_TOOLTIP_KEY, undefined),
      };
      injected.notify?.({ type: "info", title: "Too early" });
      return () => h("div");
    },
  });

  beforeEach(() => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    vi.spyOn(console, "log").mockImplementation(() => {});
    // No command answers: the start-up fails and logs, the frame stays up.
    installFakeBridge();
    document.body.innerHTML = '<div class="mode-toggle-container"></div>';
  });
  afterEach(() => {
    removeFakeBridge();
    vi.restoreAllMocks();
    document.body.innerHTML = "";
  });

  it("reaches the toast list and the help tips from below the frame", async () => {
    const wrapper = mount(App, { global: { stubs: { HelpTooltip: Child } } });
    await nextTick();
    expect(wrapper.findAll(".notification-title")).toHaveLength(0);

    injected.notify!({ type: "success", title: "Saved", duration: 0 });
    await nextTick();
    expect(wrapper.findAll(".notification-title").map((t) => t.text())).toEqual(["Saved"]);

    const tips = useHelpTooltips();
    injected.show!(findHelpTooltip("mode-toggle")!);
    expect(tips.currentTooltip.value?.id).toBe("mode-toggle");
    injected.close!();
    expect(tips.currentTooltip.value).toBeNull();
    expect(tips.isTooltipShown("mode-toggle")).toBe(false);

    await vi.waitFor(() =>
      expect(console.error).toHaveBeenCalledWith("App initialization failed:", expect.anything()),
    );
    wrapper.unmount();
  });

  it("holds the terminal windows' layer and shows the console while the preference says so", async () => {
    const wrapper = mount(App);
    // The preferences are in place once the start-up has ended (here it fails at once).
    await vi.waitFor(() =>
      expect(console.error).toHaveBeenCalledWith("App initialization failed:", expect.anything()),
    );
    // A start-up that failed still shows the frame.
    expect(wrapper.find(".app-container").classes("starting")).toBe(false);
    expect(wrapper.find(".terminal-windows-container").exists()).toBe(true);
    expect(wrapper.find(".console-panel").exists()).toBe(false);
    const { preferences } = usePreferences();
    preferences.value.showConsole = true;
    await nextTick();
    expect(wrapper.find(".console-panel").exists()).toBe(true);
    preferences.value.showConsole = false;
    await nextTick();
    expect(wrapper.find(".console-panel").exists()).toBe(false);
    wrapper.unmount();
  });
});

/** A second start: preferences stored, one workspace with a widget, so the page opens in run mode. */
function nativeSide(fake: FakeBridge): void {
  fake
    .on("load_preferences", () => ({ firstLaunch: false, helpTooltipsShown: [] }))
    .on("save_preferences", () => null)
    .on("load_workspaces", () => [testWorkspace("a", [testWidget("w", { name: "Build" })])])
    .on("save_workspace", () => null)
    .on("load_templates", () => [])
    .on("load_themes", () => [])
    .on("load_active_theme", () => "theme-light")
    .on("load_stats", () => ({
      widgets: [],
      app: { nbLaunch: 1, nbMaximize: 0 },
      version: 1,
      lastUpdated: "2025-01-01T00:00:00.000Z",
    }))
    .on("save_stats", () => null)
    .on("plugin:app|version", () => "1.5.0")
    .on("plugin:autostart|is_enabled", () => false);
}

describe("main page frame", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    localStorage.clear();
    vi.spyOn(console, "log").mockImplementation(() => {});
    vi.spyOn(console, "warn").mockImplementation(() => {});
    vi.resetModules();
    nativeSide(installFakeBridge());
  });
  afterEach(() => {
    removeFakeBridge();
    vi.useRealTimers();
    vi.restoreAllMocks();
    document.body.innerHTML = "";
    delete window.__TESSALINE_THEME__;
  });

  async function mountApp() {
    const { default: App } = await import("./App.vue");
    const wrapper = mount(App, { attachTo: document.body });
    await vi.waitFor(() => expect(wrapper.find(".widget").exists()).toBe(true));
    return wrapper;
  }

  it("lays out the tab strip above the dashboard and switches modes from the strip", async () => {
    const wrapper = await mountApp();
    const frame = wrapper.find(".app-container").element;
    expect([...frame.children].slice(0, 2).map((e) => e.className)).toEqual([
      "workspace-tabs",
      "widgets-dashboard",
    ]);
    expect(wrapper.find(".tab.active .tab-name").text()).toBe("workspace a");
    expect(wrapper.find(".dashboard-toolbar").exists()).toBe(false);
    await wrapper.find(".mode-toggle-btn").trigger("click");
    await flushPromises();
    expect(wrapper.find(".dashboard-toolbar").exists()).toBe(true);
    expect(document.body.textContent).toContain("You can now edit and configure widgets");
    wrapper.unmount();
  });

  /** Colours remembered at the last start of the theme the program starts with. */
  function remember(id: string, background: string): void {
    window.__TESSALINE_THEME__ = { id, background };
    const tokens = [["--bg-primary", background]];
    localStorage.setItem(ACTIVE_THEME_TOKENS_KEY, JSON.stringify({ id, background, tokens }));
  }

  /** The page mounted with the start-up's last load held until `endStartUp`, once its widgets
   * are in. */
  async function mountUntilTheStartUpsEnd() {
    let answer: () => void = () => {};
    const fake = window.__TESSALINE__ as FakeBridge;
    const stats = fake.handlers.get("load_stats")!;
    fake.on("load_stats", () => new Promise((resolve) => (answer = () => resolve(stats({})))));
    const wrapper = await mountApp();
    return { fake, wrapper, endStartUp: () => answer() };
  }

  // The start-up's last loads are held; the frame shows with its widgets, and with the theme's
  // colours: those remembered from the last start, or else once the start-up has applied them.
  it.each([
    { remembered: false, shownBeforeTheEnd: false, when: "until the start-up ends" },
    {
      remembered: true,
      shownBeforeTheEnd: true,
      when: "with remembered colours, once the workspaces are in",
    },
  ])("keeps the frame unseen while it starts, $when", async ({ remembered, shownBeforeTheEnd }) => {
    if (remembered) remember("theme-light", "#ffffff");
    const { wrapper, endStartUp } = await mountUntilTheStartUpsEnd();
    // The page's sheet leaves a starting frame undrawn.
    const starting = () => wrapper.find(".app-container").classes("starting");
    expect(starting()).toBe(!shownBeforeTheEnd);
    endStartUp();
    await vi.waitFor(() => expect(starting()).toBe(false));
    wrapper.unmount();
  });

  // Closed at start, the settings dialog and the canvas's panels are set up once the start-up is
  // over, so the widgets wait for neither: the dialog's questions to the native side come after.
  it("sets up the closed settings dialog and panels once the start-up is over", async () => {
    const { fake, wrapper, endStartUp } = await mountUntilTheStartUpsEnd();
    const setUp = () => ({
      dialog: fake.callsOf("plugin:app|version").length,
      panel: wrapper.find(".template-overlay").exists(),
    });
    expect(setUp()).toEqual({ dialog: 0, panel: false });
    endStartUp();
    await vi.waitFor(() => expect(setUp()).toEqual({ dialog: 1, panel: true }), LOADED);
    wrapper.unmount();
  });

  it("shows the Edit / Run Mode tip by the switch one second after start-up", async () => {
    const wrapper = await mountApp();
    await vi.advanceTimersByTimeAsync(1000);
    await vi.advanceTimersByTimeAsync(20);
    expect(document.body.textContent).toContain("Edit / Run Mode");
    const { useHelpTooltips } = await import("@/composables/frame/useHelpTooltips");
    expect(useHelpTooltips().targetElement.value).toBe(
      document.querySelector(".mode-toggle-container"),
    );
    wrapper.unmount();
  });

  it("opens the settings through the tab strip's button and offers an update found 20 s after start", async () => {
    const fake = window.__TESSALINE__ as FakeBridge;
    fake
      .on("get_workspaces_directory", () => "/d/Tessaline/workspaces")
      .on("plugin:updater|check", () => ({
        id: 1,
        currentVersion: "1.5.0",
        version: "1.6.0",
        date: null,
        body: null,
        rawJson: {},
      }))
      .on("plugin:updater|download", () => null);
    const wrapper = await mountApp();
    await wrapper.find(".settings-button").trigger("click");
    // The dialog's code loads once the start-up is over, so it may come a moment later.
    await vi.waitFor(
      () => expect(document.body.querySelector(".settings-dialog")).not.toBeNull(),
      LOADED,
    );

    await vi.advanceTimersByTimeAsync(20000);
    await flushPromises();
    expect(document.body.querySelector(".update-notification")?.textContent).toContain(
      "Version 1.6.0 downloaded and ready to install",
    );
    wrapper.unmount();
  });
});
