// What is happening to each widget of this page now. Memory only: the stored widget records are
// never touched.
import { shallowReactive, shallowRef, type Ref } from "vue";

export type RuntimeStatus = "idle" | "running" | "success" | "error";

export interface WidgetRuntimeState {
  widgetId: string;
  status: RuntimeStatus;
  isMonitoring: boolean;
  lastRun?: Date;
  lastResult?: string;
  latencyMs?: number;
  statusCode?: number;
}

export type RuntimeChanges = Partial<Omit<WidgetRuntimeState, "widgetId">>;

export interface ExecutionResult {
  status: RuntimeStatus;
  lastResult: string;
  latencyMs?: number | null;
  statusCode?: number | null;
}

export interface WidgetRuntime {
  runtimeStates: Ref<Map<string, WidgetRuntimeState>>;
  getRuntimeState(widgetId: string): WidgetRuntimeState;
  updateRuntimeState(widgetId: string, changes: RuntimeChanges): void;
  setStatus(widgetId: string, status: RuntimeStatus): void;
  setLastRun(widgetId: string, time: Date): void;
  setLastResult(widgetId: string, text: string): void;
  setMonitoring(widgetId: string, monitoring: boolean): void;
  updateExecutionResult(widgetId: string, result: ExecutionResult): void;
  resetRuntimeState(widgetId: string): void;
  removeRuntimeState(widgetId: string): void;
  clearAll(): void;
  getWidgetsByStatus(status: RuntimeStatus): string[];
  getMonitoringWidgets(): string[];
}

const defaultState = (widgetId: string): WidgetRuntimeState => ({
  widgetId,
  status: "idle",
  isMonitoring: false,
});

export function createWidgetRuntime(): WidgetRuntime {
  // Reactive by key only: entries are replaced whole, never changed in place, so a widget's view
  // reads its entry as a plain object instead of through a proxy for each member, two times per
  // check of each monitor.
  const runtimeStates: Ref<Map<string, WidgetRuntimeState>> = shallowRef(
    shallowReactive(new Map<string, WidgetRuntimeState>()),
  );

  function getRuntimeState(widgetId: string): WidgetRuntimeState {
    const found = runtimeStates.value.get(widgetId);
    if (found) return found;
    const made = defaultState(widgetId);
    runtimeStates.value.set(widgetId, made);
    return made;
  }

  /** Entries are replaced whole, so a view holding an old entry never sees it change. */
  function updateRuntimeState(widgetId: string, changes: RuntimeChanges): void {
    const next: WidgetRuntimeState = {
      ...(runtimeStates.value.get(widgetId) ?? defaultState(widgetId)),
      ...changes,
      widgetId,
    };
    for (const key of Object.keys(changes) as (keyof RuntimeChanges)[]) {
      if (changes[key] === undefined) delete next[key];
    }
    runtimeStates.value.set(widgetId, next);
  }

  function updateExecutionResult(widgetId: string, result: ExecutionResult): void {
    updateRuntimeState(widgetId, {
      status: result.status,
      lastResult: result.lastResult,
      latencyMs: result.latencyMs ?? undefined,
      statusCode: result.statusCode ?? undefined,
      lastRun: new Date(),
    });
  }

  function idsWhere(test: (state: WidgetRuntimeState) => boolean): string[] {
    return [...runtimeStates.value.values()].filter(test).map((s) => s.widgetId);
  }

  return {
    runtimeStates,
    getRuntimeState,
    updateRuntimeState,
    setStatus: (id, status) => updateRuntimeState(id, { status }),
    setLastRun: (id, lastRun) => updateRuntimeState(id, { lastRun }),
    setLastResult: (id, lastResult) => updateRuntimeState(id, { lastResult }),
    setMonitoring: (id, isMonitoring) => updateRuntimeState(id, { isMonitoring }),
    updateExecutionResult,
    resetRuntimeState: (id) => void runtimeStates.value.set(id, defaultState(id)),
    removeRuntimeState: (id) => void runtimeStates.value.delete(id),
    clearAll: () => runtimeStates.value.clear(),
    getWidgetsByStatus: (status) => idsWhere((s) => s.status === status),
    getMonitoringWidgets: () => idsWhere((s) => s.isMonitoring),
  };
}

let pageRuntime: WidgetRuntime | undefined;

/** The one runtime state of this page's widgets. */
export function useWidgetRuntime(): WidgetRuntime {
  return (pageRuntime ??= createWidgetRuntime());
}
