import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { computed, nextTick, watchEffect } from "vue";
import { createWidgetRuntime } from "./widgetRuntime";

const T0 = Date.parse("2026-01-05T08:00:00.000Z");

describe("widget runtime state", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(T0);
  });
  afterEach(() => vi.useRealTimers());

  it("reading a widget that never ran gives idle, not monitored, and records it", () => {
    const rt = createWidgetRuntime();
    expect(rt.getRuntimeState("w")).toEqual({ widgetId: "w", status: "idle", isMonitoring: false });
    expect([...rt.runtimeStates.value.keys()]).toEqual(["w"]);
    expect(rt.getRuntimeState("w")).toBe(rt.getRuntimeState("w"));
  });

  it("lays changes over the entry, replacing it; an absent value removes the member", () => {
    const rt = createWidgetRuntime();
    rt.updateRuntimeState("w", { status: "success", lastResult: "ok", lastRun: new Date(T0) });
    const before = rt.getRuntimeState("w");
    rt.updateRuntimeState("w", { isMonitoring: true });
    const after = rt.getRuntimeState("w");
    expect(after).not.toBe(before);
    expect(before.isMonitoring).toBe(false);
    expect(after).toEqual({
      widgetId: "w",
      status: "success",
      isMonitoring: true,
      lastResult: "ok",
      lastRun: new Date(T0),
    });
    rt.updateRuntimeState("w", { lastResult: undefined });
    expect("lastResult" in rt.getRuntimeState("w")).toBe(false);
  });

  it("an execution result sets its four members and the time, keeping the monitoring flag", () => {
    const rt = createWidgetRuntime();
    rt.setMonitoring("m", true);
    rt.updateExecutionResult("m", {
      status: "error",
      lastResult: "Status: 503",
      latencyMs: 40,
      statusCode: 503,
    });
    vi.advanceTimersByTime(5000);
    rt.updateExecutionResult("m", { status: "success", lastResult: "Success", statusCode: null });
    expect(rt.getRuntimeState("m")).toEqual({
      widgetId: "m",
      status: "success",
      isMonitoring: true,
      lastResult: "Success",
      lastRun: new Date(T0 + 5000),
    });
  });

  it("the single setters, reset, remove and clear", () => {
    const rt = createWidgetRuntime();
    rt.setStatus("a", "running");
    rt.setLastRun("a", new Date(T0));
    rt.setLastResult("a", "x");
    expect(rt.getRuntimeState("a")).toMatchObject({ status: "running", lastResult: "x" });
    rt.resetRuntimeState("a");
    expect(rt.getRuntimeState("a")).toEqual({ widgetId: "a", status: "idle", isMonitoring: false });
    rt.setStatus("b", "idle");
    rt.removeRuntimeState("a");
    expect([...rt.runtimeStates.value.keys()]).toEqual(["b"]);
    rt.clearAll();
    expect(rt.runtimeStates.value.size).toBe(0);
  });

  it("lists ids by status and by monitoring in the order entries were first made", () => {
    const rt = createWidgetRuntime();
    rt.setStatus("c", "error");
    rt.setMonitoring("a", true);
    rt.setStatus("b", "error");
    rt.setMonitoring("c", true);
    rt.setStatus("a", "error");
    expect(rt.getWidgetsByStatus("error")).toEqual(["c", "a", "b"]);
    expect(rt.getMonitoringWidgets()).toEqual(["c", "a"]);
    expect(rt.getWidgetsByStatus("running")).toEqual([]);
  });

  it("views update when an entry is set, replaced or removed", async () => {
    const rt = createWidgetRuntime();
    const seen: string[] = [];
    const status = computed(() => rt.runtimeStates.value.get("w")?.status ?? "none");
    const stop = watchEffect(() => seen.push(status.value));
    rt.setStatus("w", "running");
    await nextTick();
    rt.updateExecutionResult("w", { status: "success", lastResult: "" });
    await nextTick();
    rt.removeRuntimeState("w");
    await nextTick();
    stop();
    expect(seen).toEqual(["none", "running", "success", "none"]);
  });
});
