import { flushPromises, mount, type VueWrapper } from "@vue/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { testWidget, testWorkspace } from "@/testing/dashboardStore";
import { installFakeBridge, removeFakeBridge, type FakeBridge } from "@/testing/fakeBridge";
import SettingsDialog from "./SettingsDialog.vue";

// Teleported into the body, so the dialog is looked up there.
function q(selector: string): HTMLElement | null {
  return document.body.querySelector(selector);
}
function all(selector: string): HTMLElement[] {
  return [...document.body.querySelectorAll<HTMLElement>(selector)];
}
async function section(id: string): Promise<void> {
  q(`[data-section="${id}"]`)!.click();
  await flushPromises();
}

describe("settings dialog", () => {
  let fake: FakeBridge;
  let wrapper: VueWrapper | undefined;
  let autostart = false;
  beforeEach(() => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    vi.spyOn(console, "log").mockImplementation(() => {});
    fake = installFakeBridge();
    fake
      .on("get_workspaces_directory", () => "/home/me/.local/share/Tessaline/workspaces")
      .on("plugin:app|version", () => "1.5.0")
      .on("plugin:autostart|is_enabled", () => autostart);
  });
  afterEach(() => {
    wrapper?.unmount();
    removeFakeBridge();
    vi.restoreAllMocks();
  });

  it("reads the directory and launch at login at each opening, and closes on Escape or beside it", async () => {
    wrapper = mount(SettingsDialog, { props: { isOpen: false }, attachTo: document.body });
    await flushPromises();
    expect(q(".settings-dialog")).toBeNull();
    expect(fake.callsOf("get_workspaces_directory")).toHaveLength(0);

    autostart = true; // switched on by the first start after the page had read it
    await wrapper.setProps({ isOpen: true });
    await flushPromises();
    expect(q(".directory-value")!.textContent!.trim()).toBe("/home/me/.local/share/Tessaline");
    expect((q('[data-setting="launch-at-login"]') as HTMLInputElement).checked).toBe(true);

    window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape" }));
    q(".settings-overlay")!.click();
    q(".settings-dialog")!.click();
    expect(wrapper.emitted("close")).toHaveLength(2);
  });

  it("shows the neutral line, not an error, when the build has no updater", async () => {
    wrapper = mount(SettingsDialog, { props: { isOpen: true }, attachTo: document.body });
    await flushPromises();
    await section("update");
    expect(q('[data-update="not-configured"]')).toBeNull();
    q('[data-action="check"]')!.click();
    await flushPromises();
    expect(q('[data-update="not-configured"]')!.textContent!.trim()).toBe(
      "Updates are not configured in this build",
    );
    expect(q('[data-update="check-error"]')).toBeNull();
    expect(q(".settings-content")!.textContent).toContain("Current version: 1.5.0");
  });

  it("shows 10 ranked rows, 20 more per press, and 10 again when the section is shown anew", async () => {
    const widgets = Array.from({ length: 25 }, (_, i) => testWidget(`w${i}`, { name: `W${i}` }));
    fake.on("load_workspaces", () => [testWorkspace("ws", widgets)]);
    fake.on("load_stats", () => ({
      widgets: widgets.map((w, i) => ({
        widgetId: w.id,
        start: "2026-01-01T00:00:00.000Z",
        last: "2026-01-01T00:00:00.000Z",
        nb: i + 1,
        nbMonitor: 0,
      })),
      app: { nbLaunch: 3, nbMaximize: 4 },
      version: 1,
      lastUpdated: "2026-01-01T00:00:00.000Z",
    }));
    wrapper = mount(SettingsDialog, { props: { isOpen: true }, attachTo: document.body });
    await flushPromises();
    await section("statistics");
    const rows = () => all('[data-list="clicked"] .stats-name').map((r) => r.textContent);
    expect(rows()).toHaveLength(10);
    expect(rows()[0]).toBe("W24");
    expect(q('[data-list="monitor"]')).toBeNull();
    const more = q(".stats-more")!;
    expect(more.textContent!.trim()).toBe("Load next 20");
    more.click();
    await flushPromises();
    expect(rows()).toHaveLength(25);
    expect(q(".stats-more")).toBeNull();
    await section("about");
    await section("statistics");
    expect(rows()).toHaveLength(10);
  });
});
