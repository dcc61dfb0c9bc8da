import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { effectScope, nextTick, ref } from "vue";
import { testWidget } from "@/testing/dashboardStore";
import type { Widget, WidgetAction } from "@/types/records";
import type { RuntimeView } from "./services";
import {
  hoverText,
  progressPercent,
  useWidgetProgress,
  useWidgetStatus,
} from "./widgetRuntimeView";

const monitor = (validation?: object): WidgetAction => ({
  type: "monitor",
  url: "http://127.0.0.1:9/",
  method: "GET",
  interval: 10,
  validation: validation as never,
});

describe("hover text", () => {
  it.each([
    {
      name: "monitor with a JSON path rule",
      action: monitor({ mode: "jsonPath", jsonPath: "$.status", expectedValue: "ok" }),
      runtime: undefined,
      text: 'Validation: $.status = "ok"',
    },
    {
      name: "periodic command with an exit-code rule and its last check",
      action: {
        type: "command",
        shell: "bash",
        command: "x",
        interval: 5,
        validation: { mode: "exitCode" },
      },
      runtime: {
        status: "error",
        isMonitoring: true,
        statusCode: 2,
        latencyMs: 35,
        lastResult: "Exit 2",
      },
      text: "Exit code: 2\nDuration: 35ms\nValidation: expected exit code 0\nResult: Exit 2",
    },
    {
      name: "a zero latency and exit code 0",
      action: { type: "command", shell: "bash", command: "x", interval: 5 },
      runtime: { status: "success", isMonitoring: true, statusCode: 0, latencyMs: 0 },
      text: "Exit code: 0",
    },
    {
      name: "single command: only the result",
      action: { type: "command", shell: "bash", command: "x" },
      runtime: { status: "success", isMonitoring: false, statusCode: 1, lastResult: "done" },
      text: "Result: done",
    },
    { name: "nothing applies", action: { type: "none" }, runtime: undefined, text: "" },
  ] as { name: string; action: WidgetAction; runtime?: RuntimeView; text: string }[])(
    "$name",
    ({ action, runtime, text }) => {
      expect(hoverText(testWidget("w", { action }), runtime)).toBe(text);
    },
  );

  it("writes the last run in the user's locale", () => {
    const at = new Date("2025-03-04T05:06:07Z");
    const text = hoverText(testWidget("w"), { status: "idle", isMonitoring: false, lastRun: at });
    expect(text).toBe(`Last run: ${at.toLocaleString()}`);
  });
});

describe("status colour and spinner", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  function setUp(action: WidgetAction) {
    const widget = ref<Widget>(testWidget("w", { action }));
    const runtime = ref<RuntimeView>({ status: "idle", isMonitoring: false });
    const scope = effectScope();
    const view = scope.run(() =>
      useWidgetStatus(
        () => widget.value,
        () => runtime.value,
        () => ({ success: "green", error: "red" }),
      ),
    )!;
    const set = async (status: string, isMonitoring = true) => {
      runtime.value = { status, isMonitoring };
      await nextTick();
    };
    return { view, set, scope };
  }

  it("colours a monitored periodic widget by its rule, else the theme, and keeps it while running", async () => {
    const { view, set } = setUp(monitor({ mode: "none", koColor: "#300" }));
    await set("running");
    expect(view.statusColour.value).toBeNull();
    await set("success");
    expect(view.statusColour.value).toBe("green");
    await set("running");
    expect(view.statusColour.value).toBe("green");
    await set("error");
    expect(view.statusColour.value).toBe("#300");
    await set("idle", false);
    expect(view.statusColour.value).toBeNull();
  });

  it("never colours a widget that is not monitored", async () => {
    const { view, set } = setUp({ type: "command", shell: "bash", command: "x" });
    await set("success", false);
    expect(view.statusColour.value).toBeNull();
    const periodic = setUp(monitor());
    await periodic.set("success", false);
    expect(periodic.view.statusColour.value).toBeNull();
  });

  it("shows the spinner once a run lasts a second, and drops it with the result", async () => {
    const { view, set, scope } = setUp(monitor());
    await set("running");
    vi.advanceTimersByTime(999);
    expect(view.loadingOverlay.value).toBe(false);
    vi.advanceTimersByTime(1);
    expect(view.loadingOverlay.value).toBe(true);
    await set("success");
    expect(view.loadingOverlay.value).toBe(false);
    await set("running");
    scope.stop();
    vi.advanceTimersByTime(5000);
    expect(view.loadingOverlay.value).toBe(false);
  });
});

describe("progress between runs", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it.each([
    [4000, 10000, 40],
    [9999, 10000, 99.99],
    [10000, 10000, 0],
    [25000, 10000, 0],
  ])("%d ms into a %d ms period reads %d%", (elapsed, period, percent) => {
    expect(progressPercent(0, elapsed, period)).toBeCloseTo(percent, 5);
  });

  it("fills only while monitored in run mode, from the last run", async () => {
    vi.setSystemTime(new Date("2025-01-01T00:00:10.000Z"));
    const editing = ref(false);
    const runtime = ref<RuntimeView>({
      status: "success",
      isMonitoring: true,
      lastRun: new Date("2025-01-01T00:00:06.000Z"),
    });
    const scope = effectScope();
    const percent = scope.run(() =>
      useWidgetProgress(
        () => testWidget("w", { action: monitor() }),
        () => runtime.value,
        () => editing.value,
        () => true,
      ),
    )!;
    vi.advanceTimersByTime(50);
    expect(percent.value).toBeCloseTo(40.5, 5);
    editing.value = true;
    await nextTick();
    vi.advanceTimersByTime(500);
    expect(percent.value).toBe(0);
    scope.stop();
  });

  it("ticks only under the mouse, showing the progress at once when the mouse comes", async () => {
    vi.setSystemTime(new Date("2025-01-01T00:00:10.000Z"));
    const hovered = ref(false);
    const runtime = ref<RuntimeView>({
      status: "success",
      isMonitoring: true,
      lastRun: new Date("2025-01-01T00:00:06.000Z"),
    });
    const interval = vi.spyOn(globalThis, "setInterval");
    const scope = effectScope();
    const percent = scope.run(() =>
      useWidgetProgress(
        () => testWidget("w", { action: monitor() }),
        () => runtime.value,
        () => false,
        () => hovered.value,
      ),
    )!;
    vi.advanceTimersByTime(3000);
    runtime.value = { ...runtime.value, lastRun: new Date("2025-01-01T00:00:12.000Z") };
    await nextTick();
    expect(interval).not.toHaveBeenCalled();
    hovered.value = true;
    await nextTick();
    expect(percent.value).toBeCloseTo(10, 5);
    vi.advanceTimersByTime(2000);
    expect(percent.value).toBeCloseTo(30, 5);
    hovered.value = false;
    await nextTick();
    vi.advanceTimersByTime(2000);
    expect(percent.value).toBeCloseTo(30, 5);
    expect(vi.getTimerCount()).toBe(0);
    scope.stop();
  });

  it("rests while the page is hidden and takes up the last run's progress when shown", async () => {
    const setShown = (state: "visible" | "hidden") => {
      Object.defineProperty(document, "visibilityState", { value: state, configurable: true });
      document.dispatchEvent(new Event("visibilitychange"));
    };
    vi.setSystemTime(new Date("2025-01-01T00:00:10.000Z"));
    const runtime = ref<RuntimeView>({
      status: "success",
      isMonitoring: true,
      lastRun: new Date("2025-01-01T00:00:06.000Z"),
    });
    const scope = effectScope();
    const percent = scope.run(() =>
      useWidgetProgress(
        () => testWidget("w", { action: monitor() }),
        () => runtime.value,
        () => false,
        () => true,
      ),
    )!;
    const interval = vi.spyOn(globalThis, "setInterval");
    setShown("hidden");
    await nextTick();
    vi.advanceTimersByTime(3000);
    expect(percent.value).toBe(0);
    expect(interval).not.toHaveBeenCalled();
    setShown("visible");
    await nextTick();
    vi.advanceTimersByTime(50);
    expect(percent.value).toBeCloseTo(70.5, 5);
    scope.stop();
    Reflect.deleteProperty(document, "visibilityState");
  });
});
