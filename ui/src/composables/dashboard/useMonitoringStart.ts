// Starting periodic runs without a click: once per page when the first workspace with widgets
// shows (if the user lets monitors start automatically), and when a workspace's monitoring is
// switched on or off from its tab. Every count is the number of widgets that really start.
import { watch } from "vue";
import type { WorkspacesStore } from "@/stores/workspaces";
import { monitoringCandidates } from "./monitorable";
import type { InfoLog, MonitoringScheduler } from "./services";
import type { Notify } from "./useWidgetClipboard";

export const MONITORING_TOGGLED_EVENT = "workspace-monitoring-toggled";
const NOTICE_MS = 3000;

export interface MonitoringToggle {
  workspaceId: string;
  enabled: boolean;
}

export interface MonitoringStartInput {
  store: Pick<WorkspacesStore, "activeWorkspace">;
  autoStartMonitors(): boolean;
  scheduler: MonitoringScheduler;
  addInfoLog?: InfoLog;
  notify?: Notify;
}

const plural = (n: number) => (n > 1 ? "s" : "");

export function useMonitoringStart({
  store,
  autoStartMonitors,
  scheduler,
  addInfoLog,
  notify,
}: MonitoringStartInput): { onMonitoringToggled(toggle: MonitoringToggle): void } {
  let autoStartDone = false;

  function autoStart(): void {
    const workspace = store.activeWorkspace.value;
    if (autoStartDone || !workspace || workspace.widgets.length === 0) return;
    if (workspace.monitoringDisabled) {
      addInfoLog?.("Monitoring is disabled for this workspace", "System");
      autoStartDone = true;
      return;
    }
    // With the preference off the check stays armed for the next list of widgets.
    if (!autoStartMonitors()) return;
    const started = monitoringCandidates(workspace.widgets);
    for (const widget of started) void scheduler.startMonitoring(widget.id, true, true);
    if (started.length > 0) {
      addInfoLog?.(`Auto-started ${started.length} monitoring widget(s)`, "System");
    }
    autoStartDone = true;
  }

  // A replaced list (a load, another workspace) is a new chance; a widget added in place is not.
  watch(() => store.activeWorkspace.value?.widgets, autoStart, { immediate: true });

  function onMonitoringToggled({ workspaceId, enabled }: MonitoringToggle): void {
    const workspace = store.activeWorkspace.value;
    if (!workspace || workspace.id !== workspaceId) return;
    if (enabled) {
      const started = monitoringCandidates(workspace.widgets);
      for (const widget of started) void scheduler.startMonitoring(widget.id, true, false);
      const n = started.length;
      notify?.({
        type: "success",
        title: "Monitoring enabled",
        message: `Started ${n} monitoring widget${plural(n)}`,
        duration: NOTICE_MS,
      });
      return;
    }
    const running = workspace.widgets.filter((w) => scheduler.isMonitoring(w.id));
    for (const widget of running) void scheduler.stopMonitoring(widget.id, false, true);
    const n = running.length;
    if (n > 0) {
      notify?.({
        type: "info",
        title: "Monitoring disabled",
        message: `Stopped ${n} monitoring widget${plural(n)}`,
        duration: NOTICE_MS,
      });
    }
  }

  return { onMonitoringToggled };
}
