import { afterEach, describe, expect, it, vi } from "vitest";
import { nextTick } from "vue";
import { loadedStore, testWidget, testWorkspace } from "@/testing/dashboardStore";
import { removeFakeBridge } from "@/testing/fakeBridge";
import type { Widget, WidgetAction, Workspace } from "@/types/records";
import type { MonitoringScheduler } from "./services";
import { useMonitoringStart } from "./useMonitoringStart";

const monitor = (interval: number | null): WidgetAction => ({
  type: "monitor",
  url: "http://127.0.0.1:1/",
  method: "GET",
  interval,
});

function periodicWidgets(): Widget[] {
  return [
    testWidget("m1", { action: monitor(10), monitoringEnabled: true }),
    testWidget("m2", {
      action: { type: "command", shell: "sh", command: "true", interval: 5 },
      monitoringEnabled: true,
    }),
    testWidget("no-interval", { action: monitor(null), monitoringEnabled: true }),
    testWidget("off", { action: monitor(10), monitoringEnabled: false }),
    testWidget("plain", {
      action: { type: "command", shell: "sh", command: "true" },
      monitoringEnabled: true,
    }),
  ];
}

/** A scheduler that starts exactly what the real one would: a positive interval. */
function fakeScheduler(
  widgets: () => Widget[],
): MonitoringScheduler & { running: Set<string>; calls: string[] } {
  const running = new Set<string>();
  const calls: string[] = [];
  return {
    running,
    calls,
    startMonitoring(id, silent, persist) {
      calls.push(`start ${id} silent=${silent} persist=${persist}`);
      const action = widgets().find((w) => w.id === id)?.action;
      const interval = action && "interval" in action ? action.interval : null;
      if (interval) running.add(id);
    },
    stopMonitoring(id, persist, silent) {
      calls.push(`stop ${id} persist=${persist} silent=${silent}`);
      running.delete(id);
    },
    toggleMonitoring: () => {},
    isMonitoring: (id) => running.has(id),
    cleanupAllMonitoring: () => running.clear(),
  };
}

async function setUp(files: Workspace[], autoStart = true) {
  const loaded = await loadedStore(files);
  const widgets = () => loaded.store.activeWorkspace.value?.widgets ?? [];
  const scheduler = fakeScheduler(widgets);
  const log = vi.fn();
  const notify = vi.fn();
  const auto = { value: autoStart };
  const start = useMonitoringStart({
    store: loaded.store,
    autoStartMonitors: () => auto.value,
    scheduler,
    addInfoLog: log,
    notify,
  });
  return { ...loaded, scheduler, log, notify, start, auto };
}

describe("automatic start of periodic runs", () => {
  afterEach(() => removeFakeBridge());

  it("starts the switched-on monitorable widgets once, silently and persisting, and counts only those", async () => {
    const { scheduler, log, store } = await setUp([
      testWorkspace("a", periodicWidgets()),
      testWorkspace("b", periodicWidgets()),
    ]);
    expect(scheduler.calls).toEqual([
      "start m1 silent=true persist=true",
      "start m2 silent=true persist=true",
    ]);
    expect([...scheduler.running]).toEqual(["m1", "m2"]);
    expect(log).toHaveBeenCalledExactlyOnceWith("Auto-started 2 monitoring widget(s)", "System");
    store.setActiveWorkspace("b");
    await nextTick();
    expect(scheduler.calls).toHaveLength(2);
  });

  it("a first workspace with monitoring disabled starts nothing for the life of the page", async () => {
    const off = { ...testWorkspace("a", periodicWidgets()), monitoringDisabled: true };
    const { scheduler, log, store } = await setUp([off, testWorkspace("b", periodicWidgets())]);
    expect(log).toHaveBeenCalledExactlyOnceWith(
      "Monitoring is disabled for this workspace",
      "System",
    );
    store.setActiveWorkspace("b");
    await nextTick();
    expect(scheduler.calls).toEqual([]);
  });

  it("with the preference off, waits: an empty workspace or a later list gets another check", async () => {
    const { scheduler, store, auto, log } = await setUp(
      [testWorkspace("a", periodicWidgets()), testWorkspace("b", periodicWidgets())],
      false,
    );
    expect(scheduler.calls).toEqual([]);
    auto.value = true;
    store.setActiveWorkspace("b");
    await nextTick();
    expect(scheduler.running.size).toBe(2);
    expect(log).toHaveBeenCalledWith("Auto-started 2 monitoring widget(s)", "System");
  });

  it("logs nothing when no widget is switched on", async () => {
    const { log, scheduler } = await setUp([
      testWorkspace("a", [testWidget("x", { action: monitor(5) })]),
    ]);
    expect(scheduler.calls).toEqual([]);
    expect(log).not.toHaveBeenCalled();
  });
});

describe("monitoring switched from the tab", () => {
  afterEach(() => removeFakeBridge());

  it("on: starts without persisting and tells how many started; off: stops silently", async () => {
    const { scheduler, notify, start } = await setUp(
      [testWorkspace("a", periodicWidgets())],
      false,
    );
    start.onMonitoringToggled({ workspaceId: "a", enabled: true });
    expect(scheduler.calls).toEqual([
      "start m1 silent=true persist=false",
      "start m2 silent=true persist=false",
    ]);
    expect(notify).toHaveBeenLastCalledWith({
      type: "success",
      title: "Monitoring enabled",
      message: "Started 2 monitoring widgets",
      duration: 3000,
    });
    scheduler.calls.length = 0;
    start.onMonitoringToggled({ workspaceId: "a", enabled: false });
    expect(scheduler.calls).toEqual([
      "stop m1 persist=false silent=true",
      "stop m2 persist=false silent=true",
    ]);
    expect(notify).toHaveBeenLastCalledWith({
      type: "info",
      title: "Monitoring disabled",
      message: "Stopped 2 monitoring widgets",
      duration: 3000,
    });
  });

  it.each([
    {
      name: "on with nothing to start still says 0, singular",
      enabled: true,
      notice: "Started 0 monitoring widget",
    },
    { name: "off with nothing running says nothing", enabled: false, notice: null },
  ])("$name", async ({ enabled, notice }) => {
    const { notify, start } = await setUp([testWorkspace("a", [testWidget("x")])], false);
    start.onMonitoringToggled({ workspaceId: "a", enabled });
    if (notice) expect(notify).toHaveBeenCalledWith(expect.objectContaining({ message: notice }));
    else expect(notify).not.toHaveBeenCalled();
  });

  it("ignores another workspace's switch", async () => {
    const { notify, scheduler, start } = await setUp(
      [testWorkspace("a", periodicWidgets())],
      false,
    );
    start.onMonitoringToggled({ workspaceId: "elsewhere", enabled: true });
    expect(scheduler.calls).toEqual([]);
    expect(notify).not.toHaveBeenCalled();
  });

  it("says 1 widget when one starts", async () => {
    const { notify, start } = await setUp(
      [testWorkspace("a", periodicWidgets().slice(0, 1))],
      false,
    );
    start.onMonitoringToggled({ workspaceId: "a", enabled: true });
    expect(notify).toHaveBeenCalledWith(
      expect.objectContaining({ message: "Started 1 monitoring widget" }),
    );
  });
});
