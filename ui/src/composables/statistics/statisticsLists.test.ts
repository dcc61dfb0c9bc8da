import { describe, expect, it } from "vitest";
import type { WidgetStats, Workspace } from "@/types/records";
import { testWidget, testWorkspace } from "@/testing/dashboardStore";
import { hasMoreEntries, topEntries, UNKNOWN_WIDGET, widgetRowName } from "./statisticsLists";

function entry(widgetId: string, nb: number, nbMonitor = 0): WidgetStats {
  return { widgetId, start: "2026-01-01T00:00:00.000Z", last: "", nb, nbMonitor };
}

describe("statistics lists", () => {
  it("ranks by the count, keeps ties in stored order, leaves the store's list alone", () => {
    const entries = [entry("a", 2), entry("b", 5), entry("c", 2), entry("m", 0, 9), entry("d", 1)];
    const before = entries.map((e) => e.widgetId);
    expect(topEntries(entries, "nb", 10).map((e) => e.widgetId)).toEqual(["b", "a", "c", "d"]);
    expect(topEntries(entries, "nbMonitor", 10).map((e) => e.widgetId)).toEqual(["m"]);
    expect(topEntries(entries, "nb", 2).map((e) => e.widgetId)).toEqual(["b", "a"]);
    expect(entries.map((e) => e.widgetId)).toEqual(before);
  });

  it("offers more rows only while counted entries are left out", () => {
    const many = Array.from({ length: 25 }, (_, i) => entry(`w${i}`, 25 - i));
    expect(topEntries(many, "nb", 10)).toHaveLength(10);
    expect(hasMoreEntries(many, "nb", 10)).toBe(true);
    expect(topEntries(many, "nb", 30)).toHaveLength(25);
    expect(hasMoreEntries(many, "nb", 30)).toBe(false);
    expect(hasMoreEntries([entry("z", 0), entry("y", 0)], "nb", 1)).toBe(false);
  });

  it("names rows by their widget, with the interval only for monitored widgets", () => {
    const monitored = testWidget("mon", {
      name: "Ping",
      action: { type: "monitor", url: "https://x", method: "GET", interval: 30 },
      monitoringEnabled: true,
    });
    const paused = { ...monitored, id: "off", monitoringEnabled: false };
    const workspaces: Workspace[] = [
      testWorkspace("one", [testWidget("a", { name: "Build" })]),
      testWorkspace("two", [monitored, paused, testWidget("a", { name: "Shadowed" })]),
    ];
    expect(widgetRowName(workspaces, "a")).toBe("Build");
    expect(widgetRowName(workspaces, "mon", true)).toBe("Ping (30s)");
    expect(widgetRowName(workspaces, "mon")).toBe("Ping");
    expect(widgetRowName(workspaces, "off", true)).toBe("Ping");
    expect(widgetRowName(workspaces, "gone", true)).toBe(UNKNOWN_WIDGET);
  });
});
