import { flushPromises, mount } from "@vue/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { testWidget, testWorkspace } from "@/testing/dashboardStore";
import { installFakeBridge, removeFakeBridge } from "@/testing/fakeBridge";
import { nativeDefaults } from "@/testing/preferencesFile";
import type { Workspace } from "@/types/records";

const periodic = testWidget("p", {
  action: { type: "monitor", url: "http://127.0.0.1:1/", method: "GET", interval: 9 },
});

async function mountTabs(files: Workspace[], hidden: string[] = []) {
  vi.resetModules();
  const fake = installFakeBridge();
  fake
    .on("load_workspaces", () => files)
    .on("save_workspace", () => null)
    .on("load_preferences", nativeDefaults)
    .on("save_preferences", () => null);
  const { default: WorkspaceTabs } = await import("./WorkspaceTabs.vue");
  const { useWorkspaces } = await import("@/stores/workspaces");
  const { usePreferences } = await import("@/stores/preferences");
  usePreferences().preferences.value.workspacesHidden = hidden;
  const store = useWorkspaces();
  await store.loadWorkspaces();
  const { useWidgetRuntime } = await import("@/stores/widgetRuntime");
  const wrapper = mount(WorkspaceTabs, { attachTo: document.body });
  await flushPromises();
  return { wrapper, store, fake, runtime: useWidgetRuntime() };
}

const names = (wrapper: ReturnType<typeof mount>) =>
  wrapper.findAll(".tab .tab-name").map((n) => n.text());

describe("WorkspaceTabs", () => {
  beforeEach(() => localStorage.clear());
  afterEach(() => {
    removeFakeBridge();
    document.body.innerHTML = "";
  });

  it("shows visible tabs, the active one marked, and the edit-mode tools only in edit mode", async () => {
    const { wrapper, store } = await mountTabs(
      [testWorkspace("a"), testWorkspace("b"), testWorkspace("h")],
      ["h"],
    );
    expect(names(wrapper)).toEqual(["workspace a", "workspace b"]);
    expect(wrapper.find(".tab.active .tab-name").text()).toBe("workspace a");
    expect(store.configMode.value).toBe(true);
    expect(wrapper.findAll(".tab-hide-btn")).toHaveLength(2);
    expect(wrapper.find(".tab-add").text()).toBe("+");
    expect(wrapper.find(".tab-import").attributes("title")).toBe("Import workspace");
    await wrapper.findAll(".tab")[2].trigger("click");
    expect(store.activeWorkspaceId.value).toBe("b");
    store.configMode.value = false;
    await flushPromises();
    expect(wrapper.find(".tab-add").exists()).toBe(false);
    expect(wrapper.find(".tab-hide-btn").exists()).toBe(false);
    wrapper.unmount();
  });

  it("holds the Edit/Run switch in the tip's target container and sends the strip's requests", async () => {
    const { wrapper, store } = await mountTabs([testWorkspace("a")]);
    const button = wrapper.find(".mode-toggle-container .mode-toggle-btn");
    expect(button.classes()).toContain("config-mode");
    expect(button.attributes("title")).toBe("Switch to Run Mode (execute widgets)");
    expect(button.find(".mode-half.active").text()).toBe("Edit");
    await button.trigger("click");
    await wrapper.find('[title="View Execution History"]').trigger("click");
    await wrapper.find('[title="Settings"]').trigger("click");
    expect(Object.keys(wrapper.emitted())).toEqual(
      expect.arrayContaining(["toggle-config-mode", "open-history", "open-settings"]),
    );
    store.configMode.value = false;
    await flushPromises();
    expect(button.classes()).toContain("use-mode");
    expect(button.find(".mode-half.active").text()).toBe("Run");
    wrapper.unmount();
  });

  it("shows the monitoring switch on the active tab in run mode and pulses while a widget is scheduled", async () => {
    const { wrapper, store, runtime } = await mountTabs([
      testWorkspace("a", [periodic]),
      testWorkspace("b", [periodic]),
    ]);
    runtime.setMonitoring("p", true);
    store.configMode.value = false;
    await flushPromises();
    const pulses = wrapper.findAll(".tab-monitoring-pulse");
    expect(pulses).toHaveLength(1);
    expect(pulses[0].classes()).toContain("monitoring-active");
    expect(pulses[0].attributes("title")).toBe("Click to disable monitoring");
    await pulses[0].trigger("click");
    await flushPromises();
    expect(store.activeWorkspaceId.value).toBe("a");
    const pulse = wrapper.find(".tab-monitoring-pulse");
    expect(pulse.classes()).toContain("monitoring-disabled");
    expect(pulse.attributes("title")).toBe("Click to enable monitoring");
    wrapper.unmount();
  });

  it("opens the hidden-workspaces menu, closes it on a click elsewhere, and brings one back", async () => {
    const { wrapper, store } = await mountTabs([testWorkspace("a"), testWorkspace("h")], ["h"]);
    await wrapper.find(".tab-chevron").trigger("click");
    expect(wrapper.find(".hidden-menu-header").text()).toBe("Hidden Workspaces");
    document.body.click();
    await flushPromises();
    expect(wrapper.find(".hidden-menu").exists()).toBe(false);
    await wrapper.find(".tab-chevron").trigger("click");
    await wrapper.find(".hidden-menu-item").trigger("click");
    await flushPromises();
    expect(store.activeWorkspaceId.value).toBe("h");
    expect(names(wrapper)).toEqual(["workspace a", "workspace h"]);
    expect(wrapper.find(".tab-chevron").exists()).toBe(false);
    wrapper.unmount();
  });

  it("opens the tab menu on a right-click and imports a chosen file", async () => {
    const { wrapper, store } = await mountTabs([testWorkspace("a")]);
    await wrapper.find(".tab").trigger("contextmenu", { clientX: 20, clientY: 30 });
    expect(wrapper.findAll(".context-menu .menu-label").map((l) => l.text())).toEqual([
      "Rename",
      "Duplicate",
      "Export",
      "Delete",
    ]);
    const input = wrapper.find<HTMLInputElement>(".import-input");
    const file = new File(
      [JSON.stringify(testWorkspace("x", [testWidget("w")]))],
      "workspace-x.json",
    );
    Object.defineProperty(input.element, "files", { value: [file], configurable: true });
    await input.trigger("change");
    await vi.waitFor(() => expect(store.workspaces.value).toHaveLength(2));
    expect(names(wrapper)).toEqual(["workspace a", "workspace x"]);
    wrapper.unmount();
  });
});
