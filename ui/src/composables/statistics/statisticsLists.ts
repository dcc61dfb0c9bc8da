// The ranked widget lists of the statistics view and the names their rows show.
import type { Widget, WidgetStats } from "@/types/records";

/** What the names are looked up in: the workspaces in their order, each with its widgets. */
type WidgetLists = readonly { widgets: Widget[] }[];

export const FIRST_ROWS = 10;
export const LOAD_STEP = 20;
export const UNKNOWN_WIDGET = "Unknown Widget";

export type CountKey = "nb" | "nbMonitor";

/** The entries counted under `key`, highest first, ties in stored order, cut to `size`. */
export function topEntries(entries: WidgetStats[], key: CountKey, size: number): WidgetStats[] {
  // Array.prototype.sort is stable, and works on a copy so the store keeps its order.
  return counted(entries, key)
    .sort((a, b) => b[key] - a[key])
    .slice(0, size);
}

export function hasMoreEntries(entries: WidgetStats[], key: CountKey, size: number): boolean {
  return counted(entries, key).length > size;
}

function counted(entries: WidgetStats[], key: CountKey): WidgetStats[] {
  return entries.filter((entry) => entry[key] > 0);
}

function findWidget(workspaces: WidgetLists, widgetId: string): Widget | undefined {
  for (const workspace of workspaces) {
    const widget = workspace.widgets.find((w) => w.id === widgetId);
    if (widget) return widget;
  }
  return undefined;
}

/** The widget's name; in the monitor list with its interval while it is monitored. */
export function widgetRowName(
  workspaces: WidgetLists,
  widgetId: string,
  withInterval = false,
): string {
  const widget = findWidget(workspaces, widgetId);
  if (!widget) return UNKNOWN_WIDGET;
  const name = widget.name ?? "";
  const action = widget.action as { interval?: number | null } | null | undefined;
  const interval = action?.interval;
  if (withInterval && interval && widget.monitoringEnabled) return `${name} (${interval}s)`;
  return name;
}
