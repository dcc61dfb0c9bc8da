import { flushPromises, mount } from "@vue/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { testWidget, testWorkspace } from "@/testing/dashboardStore";
import { keyEvent } from "@/testing/events";
import { installFakeBridge, removeFakeBridge, type FakeBridge } from "@/testing/fakeBridge";
import { nativeDefaults } from "@/testing/preferencesFile";
import type { Workspace } from "@/types/records";

// Each test gets the page's stores afresh, as a newly loaded page would.
async function mountDashboard(files: Workspace[], mixins: object[] = []) {
  vi.resetModules();
  const fake: FakeBridge = installFakeBridge();
  fake
    .on("load_workspaces", () => files)
    .on("save_workspace", () => null)
    .on("load_preferences", nativeDefaults)
    .on("save_preferences", () => null)
    .on("load_stats", () => ({
      widgets: [],
      app: { nbLaunch: 0, nbMaximize: 0 },
      version: 1,
      lastUpdated: "2025-01-01T00:00:00.000Z",
    }));
  const { default: WidgetsDashboard } = await import("./WidgetsDashboard.vue");
  // The key of this fresh module graph: a symbol from before the reset would not match.
  const { NOTIFY_KEY } = await import("@/composables/frame/provided");
  const { useWorkspaces } = await import("@/stores/workspaces");
  const store = useWorkspaces();
  const notify = vi.fn();
  const wrapper = mount(WidgetsDashboard, {
    attachTo: document.body,
    global: { provide: { [NOTIFY_KEY as symbol]: notify }, mixins },
  });
  await store.loadWorkspaces();
  await flushPromises();
  return { wrapper, store, fake, notify };
}

describe("WidgetsDashboard", () => {
  beforeEach(() => {
    localStorage.clear();
    vi.spyOn(console, "error").mockImplementation(() => {});
  });
  afterEach(() => {
    removeFakeBridge();
    document.body.innerHTML = "";
    vi.restoreAllMocks();
  });

  // The first mount loads the dashboard's modules: on a busy machine that took over 5 s.
  it(
    "shows the empty state and the toolbar for a workspace without widgets",
    { timeout: 30_000 },
    async () => {
      const { wrapper, store } = await mountDashboard([testWorkspace("a")]);
      expect(store.configMode.value).toBe(true);
      expect(wrapper.find(".dashboard-toolbar").exists()).toBe(true);
      expect(wrapper.find(".empty-state h2").text()).toBe("No widgets yet");
      expect(wrapper.find(".add-widget-btn").text()).toBe("Add Widget");
      expect(wrapper.find(".dashboard-container").attributes("style")).toContain(
        "border-color: var(--warning)",
      );
      wrapper.unmount();
    },
  );

  it("draws the widgets scaled by the zoom in run mode, without toolbar or frame, and zooms with the keys", async () => {
    const { wrapper, fake } = await mountDashboard([
      testWorkspace("a", [testWidget("w1", { position: { x: 10, y: 20 } }), testWidget("w2")], {
        zoom: 2,
      }),
    ]);
    const widgets = wrapper.findAll(".widget");
    expect(widgets).toHaveLength(2);
    expect(widgets[0].attributes("style")).toContain("left: 10px; top: 20px");
    expect(wrapper.find(".dashboard-stage").attributes("style")).toBe("transform: scale(2);");
    expect(wrapper.find(".dashboard-toolbar").exists()).toBe(false);
    expect(wrapper.find(".empty-state").exists()).toBe(false);
    document.dispatchEvent(keyEvent("-"));
    await flushPromises();
    const saved = () =>
      fake.callsOf("save_workspace").map((a) => (a.workspace as Workspace).layout.zoom);
    await vi.waitFor(() => expect(saved()).toEqual([1.9]));
    expect(wrapper.find(".dashboard-stage").attributes("style")).toBe("transform: scale(1.9);");
    expect(wrapper.findAll(".widget")[0].attributes("style")).toContain("left: 10px");
    wrapper.unmount();
  });

  it("moves a dragged widget by the pointer's travel divided by the canvas's zoom", async () => {
    const { wrapper, store, fake } = await mountDashboard([
      testWorkspace("a", [testWidget("w1", { position: { x: 100, y: 100 } })], { zoom: 2 }),
    ]);
    store.configMode.value = true;
    await flushPromises();
    const mouse = (type: string, x: number, y: number) =>
      new MouseEvent(type, { bubbles: true, cancelable: true, button: 0, clientX: x, clientY: y });
    wrapper.find(".widget").element.dispatchEvent(mouse("mousedown", 300, 300));
    document.dispatchEvent(mouse("mousemove", 380, 340));
    document.dispatchEvent(mouse("mouseup", 380, 340));
    await flushPromises();
    const saved = fake.callsOf("save_workspace").map((a) => (a.workspace as Workspace).widgets);
    expect(saved.at(-1)?.[0].position).toEqual({ x: 140, y: 120 });
    expect(wrapper.find(".widget").attributes("style")).toContain("left: 140px; top: 120px");
    wrapper.unmount();
  });

  it("draws the clicked widget selected, with its handles, and redraws only the widgets a click or a run changes", async () => {
    // Each widget's redraws, by its id.
    const redrawn = new Map<string, number>();
    const counter = {
      updated(this: { $props: { widget?: { id: string } } }) {
        const id = this.$props.widget?.id;
        if (id) redrawn.set(id, (redrawn.get(id) ?? 0) + 1);
      },
    };
    const { wrapper, store } = await mountDashboard(
      [
        testWorkspace("a", [
          testWidget("w1"),
          testWidget("w2", { position: { x: 300, y: 0 } }),
          testWidget("w3", { position: { x: 600, y: 0 } }),
        ]),
      ],
      [counter],
    );
    store.configMode.value = true;
    await flushPromises();
    const drawn = () =>
      wrapper
        .findAll(".widget")
        .map((w) => [w.attributes("data-widget-id"), w.classes("selected")]);
    redrawn.clear();
    for (const id of ["w1", "w2"]) {
      await wrapper.find(`[data-widget-id="${id}"]`).trigger("mousedown", { button: 0 });
      document.dispatchEvent(new MouseEvent("mouseup", { bubbles: true }));
      await flushPromises();
    }
    expect(drawn()).toEqual([
      ["w1", false],
      ["w2", true],
      ["w3", false],
    ]);
    expect(wrapper.findAll(".resize-handle")).toHaveLength(8);
    expect(redrawn.get("w3")).toBeUndefined();

    // A run of one widget redraws that widget alone.
    const { useWidgetRuntime } = await import("@/stores/widgetRuntime");
    redrawn.clear();
    useWidgetRuntime().setStatus("w3", "running");
    await flushPromises();
    expect([...redrawn.keys()]).toEqual(["w3"]);
    expect(wrapper.find('[data-widget-id="w3"]').classes()).toContain("status-running");
    wrapper.unmount();
  });

  it("opens the canvas menu on a right-click in edit mode and the widget menu on a widget", async () => {
    const { wrapper, store } = await mountDashboard([testWorkspace("a", [testWidget("w1")])]);
    store.configMode.value = true;
    await flushPromises();
    await wrapper.find(".dashboard-container").trigger("contextmenu", { clientX: 50, clientY: 60 });
    expect(wrapper.findAll(".context-menu .menu-label").map((l) => l.text())).toEqual([
      "Paste",
      "Add Widget",
    ]);
    await wrapper.find(".widget").trigger("contextmenu", { clientX: 5, clientY: 6 });
    expect(wrapper.findAll(".context-menu .menu-label").map((l) => l.text())[0]).toBe("Edit");
    document.body.dispatchEvent(new MouseEvent("click", { bubbles: true }));
    await flushPromises();
    expect(wrapper.find(".context-menu").exists()).toBe(false);
    wrapper.unmount();
  });

  it("reloads the workspaces when a quick-access window reports a change", async () => {
    const { wrapper, fake } = await mountDashboard([testWorkspace("a")]);
    expect(fake.callsOf("load_workspaces")).toHaveLength(1);
    fake.deliver("workspace-updated");
    await flushPromises();
    expect(fake.callsOf("load_workspaces")).toHaveLength(2);
    wrapper.unmount();
  });

  it("runs a command on a click in run mode, schedules a monitor, and stops its schedules when removed", async () => {
    // The scheduler's timeouts and clock; the page's intervals stay real.
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "Date"] });
    const command = { type: "command", shell: "sh", command: "true" } as const;
    const monitor = {
      type: "monitor",
      url: "http://127.0.0.1:9/",
      method: "GET",
      interval: 5,
    } as const;
    const { wrapper, fake } = await mountDashboard([
      testWorkspace("a", [
        testWidget("c", { action: command }),
        testWidget("m", { name: "Ping", action: monitor, position: { x: 200, y: 0 } }),
      ]),
    ]);
    fake
      .on("execute_command", () => ({ success: true, stdout: "ok", stderr: "", exitCode: 0 }))
      .on("monitor_http", () => ({ success: true, statusCode: 200, latencyMs: 3 }))
      .on("save_stats", () => null);
    const [single, periodic] = wrapper.findAll(".widget");
    await single.trigger("click");
    await vi.waitFor(() => expect(fake.callsOf("execute_command")).toHaveLength(1));

    await periodic.trigger("mouseenter");
    expect(document.body.querySelector(".monitoring-tooltip")?.textContent).toContain(
      "Click to start monitoring (every 5s)",
    );
    await periodic.trigger("click");
    await vi.waitFor(() => expect(fake.callsOf("monitor_http")).toHaveLength(1));
    await vi.waitFor(() => expect(wrapper.findAll(".widget")[1].classes()).toContain("monitoring"));
    vi.advanceTimersByTime(5000);
    expect(fake.callsOf("monitor_http")).toHaveLength(2);
    wrapper.unmount();
    vi.advanceTimersByTime(20000);
    expect(fake.callsOf("monitor_http")).toHaveLength(2);
    vi.useRealTimers();
  });

  it("tells the mode it switched to when asked by the tab strip", async () => {
    const { wrapper, store, notify } = await mountDashboard([
      testWorkspace("a", [testWidget("w1")]),
    ]);
    (wrapper.vm as unknown as { toggleConfigMode(): void }).toggleConfigMode();
    expect(store.configMode.value).toBe(true);
    expect(notify).toHaveBeenCalledWith(expect.objectContaining({ title: "Edit Mode" }));
    wrapper.unmount();
  });
});
