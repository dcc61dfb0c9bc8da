// The dashboard's scheduler of periodic runs: one repeating timer per monitored widget, each tick
// a check whose answer is judged and recorded in the runtime state, the console log and the history.
import { computed, ref, toValue, type MaybeRefOrGetter, type Ref } from "vue";
import { errorText } from "@/bridge";
import { useConsoleLog, type ConsoleLog } from "@/stores/consoleLog";
import { useHistory, type HistoryStore } from "@/stores/history";
import { useStats } from "@/stores/stats";
import { useWidgetRuntime, type WidgetRuntime } from "@/stores/widgetRuntime";
import type { CommandAction, MonitorAction, Widget } from "@/types/records";
import type { CommandResult, MonitorResult } from "@/types/results";
import { isMonitorable, monitorInterval } from "@/composables/dashboard/monitorable";
import { executeAction } from "./executeAction";
import { injectNotify, type Notify } from "@/composables/frame/notify";
import type { RepeatingTimer } from "./repeatingTimer";
import { formatCommandResult, formatMonitorResult } from "./resultSummaries";
import { validateResult } from "./resultValidation";
import { createTickClock } from "./tickClock";

export const MONITORING_NOTICE_MS = 3000;

export interface WorkspaceRef {
  id: string;
  name: string;
}

export interface MonitoringServices {
  notify?: Notify;
  runtime?: WidgetRuntime;
  consoleLog?: ConsoleLog;
  history?: HistoryStore;
  stats?: { incrementWidgetClick(widgetId: string, isMonitoring?: boolean): Promise<void> };
}

export interface Monitoring {
  monitoringIntervals: Ref<Map<string, RepeatingTimer>>;
  startMonitoring(widgetId: string, silent?: boolean, persist?: boolean): Promise<void>;
  stopMonitoring(widgetId: string, persist?: boolean, silent?: boolean): Promise<void>;
  toggleMonitoring(widgetId: string): Promise<void>;
  isMonitoring(widgetId: string): boolean;
  executeMonitorCheck(widgetId: string): Promise<void>;
  cleanupAllMonitoring(): void;
}

type Periodic = MonitorAction | CommandAction;

/** The widget's action when it can run on a timer (the one monitorable rule), else none. */
function periodicAction(widget: Widget): Periodic | undefined {
  return isMonitorable(widget) ? (widget.action as Periodic) : undefined;
}

export function useMonitoring(
  widgets: MaybeRefOrGetter<Widget[]>,
  workspace: MaybeRefOrGetter<WorkspaceRef | null>,
  saveWidget: (widget: Widget) => Promise<void>,
  services: MonitoringServices = {},
): Monitoring {
  const notify = services.notify ?? injectNotify();
  const runtime = services.runtime ?? useWidgetRuntime();
  const log = services.consoleLog ?? useConsoleLog();
  const history = services.history ?? useHistory();
  const stats = services.stats ?? useStats();
  const monitoringIntervals = ref(new Map<string, RepeatingTimer>()) as Ref<
    Map<string, RepeatingTimer>
  >;
  // One timer for every widget's ticks, so that checks due together start together.
  const clock = createTickClock();

  // Every check looks its widget up: by id in a map of the current list, made again only when the
  // list changes, instead of a search through the reactive list for each of 200 checks.
  const byId = computed(() => {
    const map = new Map<string, Widget>();
    for (const w of toValue(widgets)) if (!map.has(w.id)) map.set(w.id, w);
    return map;
  });
  const find = (id: string) => byId.value.get(id);

  async function persistFlag(widget: Widget, enabled: boolean): Promise<void> {
    try {
      await saveWidget({ ...widget, monitoringEnabled: enabled });
    } catch (error) {
      console.error("Failed to persist monitoring state:", error);
    }
  }

  function forget(widgetId: string): void {
    monitoringIntervals.value.get(widgetId)?.stop();
    monitoringIntervals.value.delete(widgetId);
  }

  async function startMonitoring(widgetId: string, silent = false, persist = true): Promise<void> {
    const widget = find(widgetId);
    const interval = monitorInterval(widget?.action);
    if (!widget || !interval) return;
    if (monitoringIntervals.value.has(widgetId)) forget(widgetId);
    const name = widget.name ?? "";
    log.addInfoLog(`Starting monitoring: ${name} (every ${interval}s)`, name);
    // One check at once, then on the schedule of that check: late ticks do not push the later
    // checks back. Widgets started in one task check at once together, as they will later.
    const timer = clock.every(interval * 1000, () => void executeMonitorCheck(widgetId), {
      now: true,
    });
    monitoringIntervals.value.set(widgetId, timer);
    runtime.updateRuntimeState(widgetId, { status: "running", isMonitoring: true });
    if (persist) await persistFlag(widget, true);
    if (!silent && notify) {
      notify({
        type: "info",
        title: name,
        message: `Monitoring started (every ${interval}s)`,
        duration: MONITORING_NOTICE_MS,
      });
    }
  }

  async function stopMonitoring(widgetId: string, persist = true, silent = false): Promise<void> {
    const widget = find(widgetId);
    // A widget of another workspace keeps its timer until that workspace is active again.
    if (!widget || !monitoringIntervals.value.has(widgetId)) return;
    forget(widgetId);
    const name = widget.name ?? "";
    log.addInfoLog(`Stopped monitoring: ${name}`, name);
    runtime.updateRuntimeState(widgetId, { status: "idle", isMonitoring: false });
    if (persist) await persistFlag(widget, false);
    if (!silent && notify) {
      notify({
        type: "info",
        title: name,
        message: "Monitoring stopped",
        duration: MONITORING_NOTICE_MS,
      });
    }
  }

  function record(widget: Widget, success: boolean, duration: number, outcome: object): void {
    const ws = toValue(workspace);
    if (!ws || !widget.action) return;
    history.addHistoryEntry({
      widgetId: widget.id,
      widgetName: widget.name,
      workspaceId: ws.id,
      workspaceName: ws.name,
      actionType: widget.action.type,
      success,
      duration,
      ...outcome,
    });
  }

  function judge(widget: Widget, action: Periodic, answer: unknown, duration: number) {
    const name = widget.name ?? "";
    if (action.type === "monitor") {
      const result = answer as MonitorResult;
      const success = validateResult(result, action.validation);
      const summary = formatMonitorResult(result);
      runtime.updateExecutionResult(widget.id, {
        status: success ? "success" : "error",
        lastResult: summary,
        latencyMs: result.latencyMs,
        statusCode: result.statusCode,
      });
      return { success, summary };
    }
    const result = answer as CommandResult;
    const success = validateResult(result, action.validation);
    const summary = formatCommandResult(result);
    runtime.updateExecutionResult(widget.id, {
      status: success ? "success" : "error",
      lastResult: summary,
      latencyMs: duration,
      statusCode: result.exitCode,
    });
    if (result.stdout) log.addStdoutLog(result.stdout, name);
    if (result.stderr) log.addStderrLog(result.stderr, name);
    return { success, summary };
  }

  async function executeMonitorCheck(widgetId: string): Promise<void> {
    const widget = find(widgetId);
    const action = widget && periodicAction(widget);
    if (!widget || !action) return;
    void stats.incrementWidgetClick(widgetId, true);
    const started = Date.now();
    runtime.setStatus(widgetId, "running");
    const name = widget.name ?? "";
    try {
      const answer = await executeAction(action);
      const duration = Date.now() - started;
      const { success, summary } = judge(widget, action, answer, duration);
      log.addInfoLog(summary, name);
      record(widget, success, duration, { result: summary });
    } catch (cause) {
      const text = errorText(cause);
      log.addErrorLog(`Monitor check failed: ${text}`, name);
      runtime.updateExecutionResult(widgetId, { status: "error", lastResult: `Error: ${text}` });
      record(widget, false, Date.now() - started, { error: text });
    }
  }

  function cleanupAllMonitoring(): void {
    clock.stopAll();
    monitoringIntervals.value.clear();
  }

  return {
    monitoringIntervals,
    startMonitoring,
    stopMonitoring,
    toggleMonitoring: (id) =>
      monitoringIntervals.value.has(id) ? stopMonitoring(id) : startMonitoring(id),
    isMonitoring: (id) => monitoringIntervals.value.has(id),
    executeMonitorCheck,
    cleanupAllMonitoring,
  };
}
