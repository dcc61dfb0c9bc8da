// What the canvas logic uses of the widget runs: the runtime state, the monitoring scheduler, the
// widget execution and the console log, as the canvas hands them in. Without them every widget
// reads as idle and nothing runs, which is how the logic is tested on its own.
import type { InjectionKey } from "vue";
import type { Widget } from "@/types/records";

export interface RuntimeView {
  status: string;
  isMonitoring: boolean;
  lastRun?: Date | string | number | null;
  lastResult?: string | null;
  latencyMs?: number | null;
  statusCode?: number | null;
}

/** The runtime state of a widget, or undefined when it never ran. */
export type RuntimeLookup = (widgetId: string) => RuntimeView | undefined;

/** The canvas hands each widget the lookup, not the state: a run then redraws its own widget
 * only, where a lookup by the canvas would redraw all of them. */
export const RUNTIME_LOOKUP_KEY: InjectionKey<RuntimeLookup> = Symbol("runtimeLookup");

/** The canvas's zoom, read by each widget for its pointer arithmetic only: a zoom step then
 * changes one transform on the canvas and redraws no widget. */
export const CANVAS_ZOOM_KEY: InjectionKey<() => number> = Symbol("canvasZoom");

/** Whether the canvas draws a widget as selected (the current one, or flagged). Each widget asks
 * for itself, so a new selection redraws the widgets it changes, not the whole list. */
export const CANVAS_SELECTION_KEY: InjectionKey<(widget: Widget) => boolean> =
  Symbol("canvasSelection");

export interface MonitoringScheduler {
  startMonitoring(widgetId: string, silent?: boolean, persist?: boolean): Promise<void> | void;
  stopMonitoring(widgetId: string, persist?: boolean, silent?: boolean): Promise<void> | void;
  toggleMonitoring(widgetId: string): Promise<void> | void;
  /** True while the widget has a running schedule. */
  isMonitoring(widgetId: string): boolean;
  cleanupAllMonitoring(): void;
}

export interface WidgetExecution {
  executeWidget(
    widgetId: string,
    toggleMonitoring?: (widgetId: string) => Promise<void> | void,
  ): Promise<void>;
  executeWidgetInTerminal(widgetId: string): Promise<void>;
}

/** A line of the console log from the given source. */
export type InfoLog = (message: string, source: string) => void;

export interface DashboardServices {
  runtime?: RuntimeLookup;
  monitoring?: MonitoringScheduler;
  execution?: WidgetExecution;
  addInfoLog?: InfoLog;
}
