import { describe, expect, it } from "vitest";
import type { WidgetAction } from "@/types/records";
import { testWidget } from "@/testing/dashboardStore";
import { isMonitorable, monitoringCandidates } from "./monitorable";

const command = (interval?: number | null): WidgetAction => ({
  type: "command",
  shell: "bash",
  command: "true",
  interval,
});
const monitor = (interval?: number | null): WidgetAction => ({
  type: "monitor",
  url: "http://127.0.0.1/",
  method: "GET",
  interval,
});

describe("what can be monitored", () => {
  it.each([
    { name: "monitor with an interval", action: monitor(30), monitorable: true },
    { name: "monitor without an interval", action: monitor(null), monitorable: false },
    { name: "monitor with interval 0", action: monitor(0), monitorable: false },
    { name: "command with an interval", action: command(5), monitorable: true },
    { name: "command without one", action: command(), monitorable: false },
    { name: "command with interval 0", action: command(0), monitorable: false },
    { name: "file", action: { type: "file", path: "/tmp/x" } as WidgetAction, monitorable: false },
    { name: "no action", action: null, monitorable: false },
  ])("$name → $monitorable", ({ action, monitorable }) => {
    expect(isMonitorable({ action })).toBe(monitorable);
  });

  it("starts only monitorable widgets switched on exactly by true", () => {
    const widgets = [
      testWidget("on", { action: monitor(10), monitoringEnabled: true }),
      testWidget("off", { action: monitor(10), monitoringEnabled: false }),
      testWidget("unset", { action: command(10), monitoringEnabled: null }),
      testWidget("no-interval", { action: monitor(null), monitoringEnabled: true }),
      testWidget("cmd", { action: command(60), monitoringEnabled: true }),
    ];
    expect(monitoringCandidates(widgets).map((w) => w.id)).toEqual(["on", "cmd"]);
  });
});
