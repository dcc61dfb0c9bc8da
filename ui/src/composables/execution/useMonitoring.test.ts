import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ref } from "vue";
import { createConsoleLog } from "@/stores/consoleLog";
import { createHistoryStore, HISTORY_ENABLED_KEY } from "@/stores/history";
import { createWidgetRuntime } from "@/stores/widgetRuntime";
import { installFakeBridge, removeFakeBridge, type FakeBridge } from "@/testing/fakeBridge";
import type { Widget, WidgetAction } from "@/types/records";
import { useMonitoring } from "./useMonitoring";

const T0 = Date.parse("2026-04-01T10:00:00.000Z");

const widget = (id: string, action: WidgetAction, more: Partial<Widget> = {}): Widget => ({
  id,
  name: `Name ${id}`,
  appearance: { color: "#fff", backgroundColor: "#000" },
  action,
  position: { x: 0, y: 0 },
  ...more,
});
const monitor = (interval?: number): WidgetAction => ({
  type: "monitor",
  url: "http://127.0.0.1:8080/health",
  method: "GET",
  interval,
});
const periodic = (interval: number): WidgetAction => ({
  type: "command",
  shell: "bash",
  command: "check",
  interval,
});

describe("monitoring scheduler", () => {
  let fake: FakeBridge;
  let status: number;
  let commandMs: number;

  function setup(list: Widget[], opts: { saveFails?: boolean } = {}) {
    const widgets = ref(list);
    const workspace = ref<{ id: string; name: string } | null>({ id: "ws", name: "Dev" });
    const saved: Widget[] = [];
    const saveWidget = async (w: Widget) => {
      if (opts.saveFails) throw new Error("Failed to write workspace file: disk full");
      saved.push(w);
      const i = widgets.value.findIndex((x) => x.id === w.id);
      widgets.value[i] = w;
    };
    const services = {
      notify: vi.fn(),
      runtime: createWidgetRuntime(),
      consoleLog: createConsoleLog(),
      history: createHistoryStore(),
      stats: { incrementWidgetClick: vi.fn(async () => {}) },
    };
    const m = useMonitoring(widgets, workspace, saveWidget, services);
    const logs = () => services.consoleLog.logs.value.map((e) => `${e.type}: ${e.message}`);
    const state = (id: string) => services.runtime.getRuntimeState(id);
    return { m, widgets, workspace, saved, ...services, logs, state };
  }

  const checks = () => fake.callsOf("monitor_http").length + fake.callsOf("execute_command").length;

  beforeEach(() => {
    localStorage.clear();
    vi.useFakeTimers();
    vi.setSystemTime(T0);
    vi.spyOn(console, "error").mockImplementation(() => {});
    status = 200;
    commandMs = 0;
    fake = installFakeBridge();
    fake
      .on("monitor_http", () => ({ success: status < 300, statusCode: status, latencyMs: 120 }))
      .on("execute_command", async () => {
        await new Promise((r) => setTimeout(r, commandMs));
        return { success: false, stdout: "out\n", stderr: "err\n", exitCode: 3 };
      });
  });
  afterEach(() => {
    removeFakeBridge();
    vi.useRealTimers();
    vi.restoreAllMocks();
    localStorage.clear();
  });

  it("starts with one check at once, then one per interval, and stores the flag", async () => {
    const s = setup([widget("m", monitor(5))]);
    await s.m.startMonitoring("m");
    await vi.advanceTimersByTimeAsync(0);
    expect(checks()).toBe(1);
    expect(s.m.isMonitoring("m")).toBe(true);
    expect(s.saved).toEqual([expect.objectContaining({ id: "m", monitoringEnabled: true })]);
    expect(s.notify).toHaveBeenCalledWith({
      type: "info",
      title: "Name m",
      message: "Monitoring started (every 5s)",
      duration: 3000,
    });
    expect(s.state("m")).toMatchObject({
      status: "success",
      isMonitoring: true,
      lastResult: "Status: 200 | Latency: 120ms",
      latencyMs: 120,
      statusCode: 200,
    });
    await vi.advanceTimersByTimeAsync(15_000);
    expect(checks()).toBe(4);
    expect(s.stats.incrementWidgetClick.mock.calls).toEqual(Array(4).fill(["m", true]));
    expect(s.logs().slice(0, 2)).toEqual([
      "info: Starting monitoring: Name m (every 5s)",
      "info: Status: 200 | Latency: 120ms",
    ]);
    expect(s.history.history.value.length).toBe(4);
  });

  it("checks due together all leave before the answer to any of them is handled", async () => {
    const s = setup(["a", "b", "c"].map((id) => widget(id, monitor(5))));
    for (const id of ["a", "b", "c"]) await s.m.startMonitoring(id, true, false);
    await vi.advanceTimersByTimeAsync(0);
    const answeredWhenSent: number[] = [];
    fake.on("monitor_http", () => {
      answeredWhenSent.push(s.history.history.value.length);
      return { success: true, statusCode: 200, latencyMs: 1 };
    });
    await vi.advanceTimersByTimeAsync(5000);
    expect(answeredWhenSent).toEqual([3, 3, 3]);
    expect(s.history.history.value.length).toBe(6);
  });

  it("stops: no more checks, the flag stored false, a notice, the status idle", async () => {
    const s = setup([widget("m", monitor(5))]);
    await s.m.startMonitoring("m");
    await vi.advanceTimersByTimeAsync(0);
    await s.m.stopMonitoring("m");
    await vi.advanceTimersByTimeAsync(20_000);
    expect(checks()).toBe(1);
    expect(s.m.monitoringIntervals.value.size).toBe(0);
    expect(s.saved.map((w) => w.monitoringEnabled)).toEqual([true, false]);
    expect(s.notify).toHaveBeenLastCalledWith({
      type: "info",
      title: "Name m",
      message: "Monitoring stopped",
      duration: 3000,
    });
    expect(s.state("m")).toMatchObject({ status: "idle", isMonitoring: false });
    expect(s.logs()).toContain("info: Stopped monitoring: Name m");
  });

  it("toggles, and a start of a monitored widget restarts its timer with one more check", async () => {
    const s = setup([widget("m", monitor(10))]);
    await s.m.toggleMonitoring("m");
    await vi.advanceTimersByTimeAsync(6000);
    await s.m.startMonitoring("m", true, false);
    expect(checks()).toBe(2);
    await vi.advanceTimersByTimeAsync(6000);
    expect(checks()).toBe(2); // the old timer would have ticked at 10 s
    await vi.advanceTimersByTimeAsync(4000);
    expect(checks()).toBe(3);
    await s.m.toggleMonitoring("m");
    expect(s.m.isMonitoring("m")).toBe(false);
  });

  it("silent and unpersisted starts and stops store nothing and show nothing", async () => {
    const s = setup([widget("m", monitor(5), { monitoringEnabled: true })]);
    await s.m.startMonitoring("m", true, false);
    await s.m.stopMonitoring("m", false, true);
    await s.m.stopMonitoring("m"); // not monitored any more: nothing at all
    expect(s.saved).toEqual([]);
    expect(s.notify).not.toHaveBeenCalled();
    expect(s.widgets.value[0].monitoringEnabled).toBe(true);
  });

  it.each([
    ["a monitor without interval", widget("w", monitor())],
    ["a monitor with interval 0", widget("w", monitor(0))],
    ["a file", widget("w", { type: "file", path: "/a" })],
    ["a widget without action", widget("w", { type: "none" }, { action: null })],
  ])("%s cannot be started", async (_name, w) => {
    const s = setup([w]);
    await s.m.startMonitoring("w");
    expect(s.m.isMonitoring("w")).toBe(false);
    expect(checks()).toBe(0);
    expect(s.logs()).toEqual([]);
  });

  it.each([
    ["a monitor without interval", monitor()],
    ["a monitor with interval 0", monitor(0)],
    [
      "a command without interval",
      { type: "command", shell: "bash", command: "c" } as WidgetAction,
    ],
  ])("a check of %s counts and records nothing", async (_name, action) => {
    const s = setup([widget("w", action)]);
    await s.m.executeMonitorCheck("w");
    expect(checks()).toBe(0);
    expect(s.stats.incrementWidgetClick).not.toHaveBeenCalled();
    expect(s.history.history.value).toEqual([]);
    expect(s.state("w").status).toBe("idle");
  });

  it("a monitor whose interval is taken away while monitored stops checking, and stops by a toggle", async () => {
    const s = setup([widget("m", monitor(5))]);
    await s.m.startMonitoring("m", true, false);
    await vi.advanceTimersByTimeAsync(0);
    s.widgets.value = [widget("m", monitor())];
    await vi.advanceTimersByTimeAsync(20_000);
    expect(checks()).toBe(1);
    await s.m.toggleMonitoring("m");
    expect(s.m.isMonitoring("m")).toBe(false);
  });

  it("an HTTP 503 without a rule: error status, its summary, a failed entry, no notice", async () => {
    status = 503;
    const s = setup([widget("m", monitor(5))]);
    await s.m.startMonitoring("m", true);
    await vi.advanceTimersByTimeAsync(0);
    expect(s.state("m")).toMatchObject({
      status: "error",
      lastResult: "Status: 503 | Latency: 120ms",
    });
    expect(s.history.history.value[0]).toMatchObject({
      widgetId: "m",
      widgetName: "Name m",
      workspaceId: "ws",
      workspaceName: "Dev",
      actionType: "monitor",
      success: false,
      result: "Status: 503 | Latency: 120ms",
    });
    expect(s.notify).not.toHaveBeenCalled();
  });

  it("a periodic command: exit code as status code, measured duration as latency, both streams logged", async () => {
    commandMs = 1500;
    const s = setup([widget("c", periodic(30))]);
    await s.m.startMonitoring("c", true);
    await vi.advanceTimersByTimeAsync(1500);
    expect(s.state("c")).toMatchObject({
      status: "error",
      lastResult: "stderr: err\n",
      statusCode: 3,
      latencyMs: 1500,
    });
    expect(s.logs().slice(1)).toEqual(["stdout: out\n", "stderr: err\n", "info: stderr: err\n"]);
    expect(s.history.history.value[0]).toMatchObject({ duration: 1500, actionType: "command" });
  });

  it("checks overlap when a command outlasts its interval: three under way after 10 s", async () => {
    commandMs = 12_000;
    const s = setup([widget("c", periodic(5))]);
    await s.m.startMonitoring("c", true);
    await vi.advanceTimersByTimeAsync(10_000);
    expect(fake.callsOf("execute_command").length).toBe(3);
    expect(s.history.history.value.length).toBe(0);
    expect(s.state("c").status).toBe("running");
    await vi.advanceTimersByTimeAsync(2_000);
    expect(s.history.history.value.length).toBe(1);
  });

  it("a check under way when monitoring stops still records its result", async () => {
    commandMs = 3000;
    const s = setup([widget("c", periodic(5))]);
    await s.m.startMonitoring("c", true);
    await s.m.stopMonitoring("c", false, true);
    await vi.advanceTimersByTimeAsync(3000);
    expect(s.state("c")).toMatchObject({ status: "error", isMonitoring: false, statusCode: 3 });
    expect(s.history.history.value.length).toBe(1);
  });

  it("a rejected check is logged, shown as an error and recorded with its error text", async () => {
    fake.on("monitor_http", () => {
      throw "Unsupported HTTP method: FETCH";
    });
    const s = setup([widget("m", monitor(5))]);
    s.runtime.updateExecutionResult("m", { status: "success", lastResult: "", latencyMs: 9 });
    await s.m.startMonitoring("m", true);
    await vi.advanceTimersByTimeAsync(0);
    expect(s.logs()).toContain("error: Monitor check failed: Unsupported HTTP method: FETCH");
    expect(s.state("m")).toEqual(
      expect.objectContaining({
        status: "error",
        lastResult: "Error: Unsupported HTTP method: FETCH",
      }),
    );
    expect("latencyMs" in s.state("m")).toBe(false);
    expect(s.history.history.value[0]).toMatchObject({
      success: false,
      error: "Unsupported HTTP method: FETCH",
    });
    expect(s.history.history.value[0].result).toBeUndefined();
  });

  it("records no history without a workspace or with recording off", async () => {
    const s = setup([widget("m", monitor(5)), widget("n", monitor(5))]);
    s.workspace.value = null;
    await s.m.startMonitoring("m", true);
    await vi.advanceTimersByTimeAsync(0);
    expect(s.history.history.value).toEqual([]);
    s.workspace.value = { id: "ws", name: "Dev" };
    localStorage.setItem(HISTORY_ENABLED_KEY, "false");
    await s.m.startMonitoring("n", true);
    await vi.advanceTimersByTimeAsync(0);
    expect(checks()).toBe(2);
    expect(s.history.history.value).toEqual([]);
  });

  it("a failed save of the flag is logged and monitoring goes on", async () => {
    const s = setup([widget("m", monitor(5))], { saveFails: true });
    await s.m.startMonitoring("m");
    expect(console.error).toHaveBeenCalledWith(
      "Failed to persist monitoring state:",
      expect.anything(),
    );
    await vi.advanceTimersByTimeAsync(5000);
    expect(checks()).toBe(2);
  });

  it("timers of a workspace no longer shown do nothing, and resume when it is back", async () => {
    const s = setup([widget("m", monitor(5))]);
    await s.m.startMonitoring("m", true);
    const shown = s.widgets.value;
    s.widgets.value = [];
    await vi.advanceTimersByTimeAsync(10_000);
    await s.m.stopMonitoring("m");
    expect(s.m.isMonitoring("m")).toBe(true);
    expect(checks()).toBe(1);
    expect(s.stats.incrementWidgetClick).toHaveBeenCalledTimes(1);
    s.widgets.value = shown;
    await vi.advanceTimersByTimeAsync(5000);
    expect(checks()).toBe(2);
  });

  it("cleanupAllMonitoring stops every timer and leaves states and flags alone", async () => {
    const s = setup([widget("a", monitor(5)), widget("b", periodic(5))]);
    await s.m.startMonitoring("a", true, false);
    await s.m.startMonitoring("b", true, false);
    s.m.cleanupAllMonitoring();
    await vi.advanceTimersByTimeAsync(30_000);
    expect(checks()).toBe(2);
    expect(s.m.monitoringIntervals.value.size).toBe(0);
    expect(s.state("a").isMonitoring).toBe(true);
    expect(s.saved).toEqual([]);
  });
});
