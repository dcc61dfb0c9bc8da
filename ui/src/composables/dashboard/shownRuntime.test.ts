import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { effectScope, nextTick } from "vue";
import { createWidgetRuntime } from "@/stores/widgetRuntime";
import { useShownRuntime } from "./shownRuntime";

describe("useShownRuntime", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(1_000);
  });
  afterEach(() => vi.useRealTimers());

  function setUp() {
    const runtime = createWidgetRuntime();
    for (const id of ["a", "b"])
      runtime.updateRuntimeState(id, { status: "success", isMonitoring: true });
    const scope = effectScope();
    const shown = scope.run(() => useShownRuntime(runtime.runtimeStates))!;
    return { runtime, scope, shown };
  }

  it("shows a monitored run's start at once and the results of one step together, on the step", async () => {
    const { runtime, shown } = setUp();
    expect(shown("a")?.status).toBe("success");

    vi.advanceTimersByTime(30); // 30 ms into a step
    runtime.setStatus("a", "running");
    runtime.setStatus("b", "running");
    await nextTick();
    expect([shown("a")?.status, shown("b")?.status]).toEqual(["running", "running"]);

    runtime.updateExecutionResult("a", { status: "success", lastResult: "200 OK" });
    await nextTick();
    vi.advanceTimersByTime(40);
    runtime.updateExecutionResult("b", { status: "error", lastResult: "500" });
    await nextTick();
    vi.advanceTimersByTime(29);
    expect([shown("a")?.status, shown("b")?.status]).toEqual(["running", "running"]);
    vi.advanceTimersByTime(1);
    expect([shown("a")?.lastResult, shown("b")?.lastResult]).toEqual(["200 OK", "500"]);
  });

  it("shows every change of a widget that is not monitored at once, until it is monitored", async () => {
    const { runtime, shown } = setUp();
    runtime.setStatus("hand", "running");
    await nextTick();
    runtime.updateExecutionResult("hand", { status: "success", lastResult: "done" });
    await nextTick();
    expect(shown("hand")?.lastResult).toBe("done");
    runtime.setMonitoring("hand", true);
    await nextTick();
    expect(shown("hand")?.isMonitoring).toBe(false);
    vi.advanceTimersByTime(100);
    expect(shown("hand")?.isMonitoring).toBe(true);
  });

  it("drops a removed state on the step, and sets no timer once its scope is gone", async () => {
    const { runtime, scope, shown } = setUp();
    runtime.removeRuntimeState("a");
    await nextTick();
    expect(shown("a")).toBeDefined();
    vi.advanceTimersByTime(100);
    expect(shown("a")).toBeUndefined();

    runtime.setMonitoring("c", true);
    await nextTick();
    scope.stop();
    expect(vi.getTimerCount()).toBe(0);
  });
});
