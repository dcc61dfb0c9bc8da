// The counts a page made since its last save, and how they are added to a stored record.
import type { StatsData, WidgetStats } from "@/types/records";
import { addCapped } from "./ids";

export interface WidgetDelta {
  nb: number;
  nbMonitor: number;
  start: string;
  last: string;
}

export interface StatsDelta {
  /** In the order the widgets were first counted. */
  widgets: Map<string, WidgetDelta>;
  nbLaunch: number;
  nbMaximize: number;
}

export function emptyDelta(): StatsDelta {
  return { widgets: new Map(), nbLaunch: 0, nbMaximize: 0 };
}

export function isEmptyDelta(delta: StatsDelta): boolean {
  return delta.widgets.size === 0 && delta.nbLaunch === 0 && delta.nbMaximize === 0;
}

export function countWidget(
  delta: StatsDelta,
  widgetId: string,
  isMonitoring: boolean,
  now: string,
): void {
  const entry = delta.widgets.get(widgetId) ?? { nb: 0, nbMonitor: 0, start: now, last: now };
  if (isMonitoring) entry.nbMonitor = addCapped(entry.nbMonitor, 1);
  else entry.nb = addCapped(entry.nb, 1);
  entry.last = now;
  delta.widgets.set(widgetId, entry);
}

/** Puts `later` after `earlier`, as if all its counts had come afterwards. */
export function combineDeltas(earlier: StatsDelta, later: StatsDelta): StatsDelta {
  const result = emptyDelta();
  for (const source of [earlier, later]) {
    for (const [id, d] of source.widgets) {
      const into = result.widgets.get(id);
      if (!into) result.widgets.set(id, { ...d });
      else {
        into.nb = addCapped(into.nb, d.nb);
        into.nbMonitor = addCapped(into.nbMonitor, d.nbMonitor);
        into.last = d.last > into.last ? d.last : into.last;
      }
    }
    result.nbLaunch = addCapped(result.nbLaunch, source.nbLaunch);
    result.nbMaximize = addCapped(result.nbMaximize, source.nbMaximize);
  }
  return result;
}

/**
 * Adds the counts to a record: a known widget (its first entry) keeps its `start` and takes the
 * later `last`; new widgets are appended. The record given is not changed.
 */
export function addDelta<T extends Omit<StatsData, "lastUpdated">>(
  record: T,
  delta: StatsDelta,
): T {
  // Only the entries counted are copied: every check of every monitor adds one count here.
  const widgets: WidgetStats[] = record.widgets.slice();
  for (const [widgetId, d] of delta.widgets) {
    const index = widgets.findIndex((w) => w.widgetId === widgetId);
    if (index >= 0) {
      const entry = { ...widgets[index] };
      entry.nb = addCapped(entry.nb, d.nb);
      entry.nbMonitor = addCapped(entry.nbMonitor, d.nbMonitor);
      if (d.last > entry.last) entry.last = d.last;
      widgets[index] = entry;
    } else {
      widgets.push({ widgetId, start: d.start, last: d.last, nb: d.nb, nbMonitor: d.nbMonitor });
    }
  }
  const app = record.app ?? { nbLaunch: 0, nbMaximize: 0 };
  return {
    ...record,
    widgets,
    app: {
      nbLaunch: addCapped(app.nbLaunch, delta.nbLaunch),
      nbMaximize: addCapped(app.nbMaximize, delta.nbMaximize),
    },
  };
}
