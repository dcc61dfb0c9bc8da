// The one rule of what can run periodically: a monitor or a command whose interval is above 0.
// The scheduler starts exactly these, so every count and switch that uses it matches what runs.
import type { Widget, WidgetAction } from "@/types/records";

/** The period in seconds of an action that can be monitored, else 0. */
export function monitorInterval(action: WidgetAction | null | undefined): number {
  if (!action || (action.type !== "monitor" && action.type !== "command")) return 0;
  const interval = action.interval ?? 0;
  return interval > 0 ? interval : 0;
}

export function isMonitorable(widget: Pick<Widget, "action">): boolean {
  return monitorInterval(widget.action) > 0;
}

/** The widgets to start when a workspace's monitoring comes on: monitorable and switched on. */
export function monitoringCandidates<W extends Widget>(widgets: readonly W[]): W[] {
  return widgets.filter((w) => isMonitorable(w) && w.monitoringEnabled === true);
}
