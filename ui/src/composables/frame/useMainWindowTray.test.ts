import { mount, type VueWrapper } from "@vue/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { defineComponent, h, nextTick } from "vue";
import { installFakeBridge, removeFakeBridge, type FakeBridge } from "@/testing/fakeBridge";
import { createStatsStore, MAXIMIZE_GUARD_MS } from "@/stores/stats";
import { showFromTray, useMainWindowTray } from "./useMainWindowTray";

const flush = async () => {
  for (let i = 0; i < 10; i++) await nextTick();
};

describe("useMainWindowTray", () => {
  let fake: FakeBridge;
  let visible: boolean;
  let wrapper: VueWrapper;
  const stats = () => createStatsStore();
  let store: ReturnType<typeof stats>;

  beforeEach(async () => {
    vi.useFakeTimers();
    vi.spyOn(console, "error").mockImplementation(() => {});
    visible = true;
    fake = installFakeBridge();
    fake
      .on("minimize_to_tray", () => null)
      .on("reposition_anchor_window", () => null)
      .on("plugin:window|is_visible", () => visible)
      .on("load_stats", () => ({
        widgets: [],
        app: { nbLaunch: 0, nbMaximize: 0 },
        version: 1,
        lastUpdated: "2025-01-01T00:00:00Z",
      }))
      .on("save_stats", () => null);
    store = stats();
    wrapper = mount(
      defineComponent({ setup: () => useMainWindowTray(store), render: () => h("div") }),
    );
    await flush();
  });
  afterEach(() => {
    wrapper.unmount();
    removeFakeBridge();
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  async function focus(gained: boolean): Promise<void> {
    fake.deliver("window:focus-changed", gained);
    await flush();
  }

  it("hides the window to the tray on a close request, and logs a refusal", async () => {
    fake.deliver("window:close-requested", null);
    await flush();
    expect(fake.callsOf("minimize_to_tray")).toEqual([{}]);

    fake.on("minimize_to_tray", () => {
      throw "no tray";
    });
    fake.deliver("window:close-requested", null);
    await flush();
    expect(console.error).toHaveBeenCalledWith(
      "Erreur lors de la minimisation dans le tray:",
      "no tray",
    );
  });

  it("brings the window back from the tray, and logs a refusal", async () => {
    fake.on("show_from_tray", () => {
      throw "Window 'main' not found";
    });
    await showFromTray();
    expect(fake.callsOf("show_from_tray")).toEqual([{}]);
    expect(console.error).toHaveBeenCalledWith(
      "Erreur lors de l'affichage depuis le tray:",
      "Window 'main' not found",
    );
  });

  it("re-places the anchor only when the focus comes back after a loss while hidden", async () => {
    await focus(true); // first focus at start: never re-places
    visible = true;
    await focus(false); // switched to another application
    await focus(true);
    expect(fake.callsOf("reposition_anchor_window")).toHaveLength(0);

    visible = false;
    await focus(false); // hidden to the tray
    await focus(true);
    expect(fake.callsOf("reposition_anchor_window")).toEqual([{}]);
    await focus(true);
    expect(fake.callsOf("reposition_anchor_window")).toHaveLength(1);
  });

  it("logs a failed re-placing and does not repeat it at the next focus gain", async () => {
    fake.on("reposition_anchor_window", () => {
      throw "Command reposition_anchor_window not found";
    });
    visible = false;
    await focus(false);
    await focus(true);
    expect(console.error).toHaveBeenCalledWith(
      "Erreur lors du repositionnement de l'anchor:",
      "Command reposition_anchor_window not found",
    );
    await focus(true);
    expect(fake.callsOf("reposition_anchor_window")).toHaveLength(1);
  });

  it("counts one maximize per focus gain, at most one a second", async () => {
    await focus(true);
    await focus(true);
    expect(store.statsData.value.app.nbMaximize).toBe(1);
    vi.advanceTimersByTime(MAXIMIZE_GUARD_MS);
    await focus(true);
    expect(store.statsData.value.app.nbMaximize).toBe(2);
  });

  it("stops listening at unmount", async () => {
    wrapper.unmount();
    fake.deliver("window:close-requested", null);
    visible = false;
    await focus(false);
    await focus(true);
    expect(fake.callsOf("minimize_to_tray")).toHaveLength(0);
    expect(fake.callsOf("plugin:window|is_visible")).toHaveLength(0);
    wrapper = mount(defineComponent({ render: () => h("div") }));
  });
});
