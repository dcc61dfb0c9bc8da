// The page's usage statistics: counted in memory, saved throttled by adding this page's counts to
// the stored record, so counts made in other pages survive.
import { computed, ref, toRaw, type ComputedRef, type Ref } from "vue";
import { errorText, invoke } from "@/bridge";
import type { AppStats, StatsData, WidgetStats } from "@/types/records";
import { nowIso } from "./ids";
import { addDelta, combineDeltas, countWidget, emptyDelta, type StatsDelta } from "./statsMerge";

export interface PageStats extends Omit<StatsData, "lastUpdated" | "app"> {
  app: AppStats;
  lastUpdated: Date;
}

export const STATS_SAVE_INTERVAL_MS = 10000;
export const STATS_RETRY_DELAY_MS = 5000;
export const MAXIMIZE_GUARD_MS = 1000;
const PARSE_FAILURE = "Failed to parse stats: ";

export function newStats(): PageStats {
  return { widgets: [], app: { nbLaunch: 0, nbMaximize: 0 }, version: 1, lastUpdated: new Date() };
}

function fromStored(stats: StatsData): PageStats {
  return {
    ...stats,
    app: stats.app ?? { nbLaunch: 0, nbMaximize: 0 },
    lastUpdated: new Date(stats.lastUpdated),
  };
}

function toRecord(stats: PageStats): StatsData {
  return stats as unknown as StatsData;
}

export interface StatsStore {
  statsData: Ref<PageStats>;
  isLoading: Ref<boolean>;
  isLoaded: Ref<boolean>;
  error: Ref<string | null>;
  allWidgetStats: ComputedRef<WidgetStats[]>;
  totalWidgets: ComputedRef<number>;
  totalClicks: ComputedRef<number>;
  totalMonitoringExecutions: ComputedRef<number>;
  loadStats(): Promise<void>;
  saveStats(): Promise<void>;
  incrementWidgetClick(widgetId: string, isMonitoring?: boolean): Promise<void>;
  incrementAppLaunch(): Promise<void>;
  incrementAppMaximize(): Promise<void>;
  flushPendingSaves(): Promise<void>;
  getWidgetStats(widgetId: string): WidgetStats | undefined;
  getWidgetTotalClicks(widgetId: string): number;
  clearAllStats(): Promise<void>;
  removeWidgetStats(widgetId: string): Promise<void>;
  getStatsFilePath(): Promise<string>;
}

export function createStatsStore(): StatsStore {
  const statsData = ref(newStats()) as Ref<PageStats>;
  const isLoading = ref(false);
  const isLoaded = ref(false);
  const error = ref<string | null>(null);

  const allWidgetStats = computed(() => statsData.value.widgets);
  const totalWidgets = computed(() => statsData.value.widgets.length);
  const totalClicks = computed(() => statsData.value.widgets.reduce((sum, w) => sum + w.nb, 0));
  const totalMonitoringExecutions = computed(() =>
    statsData.value.widgets.reduce((sum, w) => sum + w.nbMonitor, 0),
  );

  let saveTimer: ReturnType<typeof setTimeout> | null = null;
  let pending = false;
  let lastSaveTime = 0;
  let lastMaximize = 0;
  let loading: Promise<void> | null = null;
  // Counts made here and not yet in the file.
  let delta = emptyDelta();

  function setError(cause: unknown, fixed: string): void {
    error.value = cause instanceof Error ? cause.message : fixed;
  }

  async function loadStats(): Promise<void> {
    if (loading) return loading;
    if (isLoaded.value) return;
    isLoading.value = true;
    error.value = null;
    loading = (async () => {
      try {
        statsData.value = fromStored(await invoke("load_stats"));
        isLoaded.value = true;
      } catch (cause) {
        setError(cause, "Failed to load stats");
        console.error("Failed to load stats:", cause);
      } finally {
        isLoading.value = false;
        loading = null;
      }
    })();
    return loading;
  }

  async function ensureLoaded(): Promise<void> {
    if (!isLoaded.value) await loadStats();
  }

  function clearTimer(): void {
    if (saveTimer !== null) clearTimeout(saveTimer);
    saveTimer = null;
  }

  function scheduleSave(): void {
    pending = true;
    const elapsed = Date.now() - lastSaveTime;
    if (elapsed >= STATS_SAVE_INTERVAL_MS) {
      void performSave();
      return;
    }
    clearTimer();
    saveTimer = setTimeout(() => void performSave(), STATS_SAVE_INTERVAL_MS - elapsed);
  }

  /**
   * Reads the stored record and writes it back with this page's counts added. An unparsable file
   * is replaced by this page's copy; a file that cannot be read fails the save, so it is never
   * written over.
   */
  async function writeMerged(): Promise<void> {
    const counts = delta;
    const copy = statsData.value;
    delta = emptyDelta();
    try {
      let merged: PageStats;
      try {
        merged = addDelta(fromStored(await invoke("load_stats")), counts);
      } catch (cause) {
        if (!errorText(cause).startsWith(PARSE_FAILURE)) throw cause;
        merged = { ...copy };
      }
      merged.lastUpdated = new Date();
      await invoke("save_stats", { stats: toRecord(merged) });
      statsData.value = addDelta(merged, delta);
    } catch (cause) {
      delta = combineDeltas(counts, delta);
      throw cause;
    }
  }

  /** Replaces the stored record with this page's copy, whose counts are then all stored. */
  async function writeWhole(keepCountsOnFailure: boolean): Promise<void> {
    const counts = delta;
    delta = emptyDelta();
    try {
      statsData.value.lastUpdated = new Date();
      await invoke("save_stats", { stats: toRecord(statsData.value) });
    } catch (cause) {
      if (keepCountsOnFailure) delta = combineDeltas(counts, delta);
      throw cause;
    }
  }

  async function performSave(): Promise<void> {
    if (!pending) return;
    clearTimer();
    pending = false;
    lastSaveTime = Date.now();
    try {
      await writeMerged();
    } catch (cause) {
      console.error("Failed to save stats (debounced):", cause);
      pending = true;
      clearTimer();
      saveTimer = setTimeout(() => void performSave(), STATS_RETRY_DELAY_MS);
    }
  }

  async function saveStats(): Promise<void> {
    error.value = null;
    try {
      await writeMerged();
    } catch (cause) {
      setError(cause, "Failed to save stats");
      console.error("Failed to save stats:", cause);
      throw cause;
    }
  }

  async function incrementWidgetClick(widgetId: string, isMonitoring = false): Promise<void> {
    await ensureLoaded();
    try {
      error.value = null;
      const now = nowIso();
      countWidget(delta, widgetId, isMonitoring, now);
      const one = emptyDelta();
      countWidget(one, widgetId, isMonitoring, now);
      // From the plain record: every check of every monitor counts here, and copying the
      // widgets' counts through the reactive one costs many times the copy itself.
      statsData.value = { ...addDelta(toRaw(statsData.value), one), lastUpdated: new Date() };
      scheduleSave();
    } catch (cause) {
      setError(cause, "Failed to increment widget click");
      console.error("Failed to increment widget click:", cause);
    }
  }

  function countApp(member: "nbLaunch" | "nbMaximize"): void {
    const one = emptyDelta();
    one[member] = 1;
    delta = combineDeltas(delta, one);
    statsData.value = { ...addDelta(statsData.value, one), lastUpdated: new Date() };
    scheduleSave();
  }

  async function incrementAppLaunch(): Promise<void> {
    await ensureLoaded();
    try {
      error.value = null;
      countApp("nbLaunch");
    } catch (cause) {
      setError(cause, "Failed to increment app launch");
      console.error("Failed to increment app launch:", cause);
    }
  }

  async function incrementAppMaximize(): Promise<void> {
    await ensureLoaded();
    try {
      error.value = null;
      const t = Date.now();
      if (t - lastMaximize < MAXIMIZE_GUARD_MS) return;
      lastMaximize = t;
      countApp("nbMaximize");
    } catch (cause) {
      setError(cause, "Failed to increment app maximize");
      console.error("Failed to increment app maximize:", cause);
    }
  }

  async function flushPendingSaves(): Promise<void> {
    clearTimer();
    if (!pending) return;
    await saveStats();
    pending = false;
  }

  function getWidgetStats(widgetId: string): WidgetStats | undefined {
    return statsData.value.widgets.find((w) => w.widgetId === widgetId);
  }

  function getWidgetTotalClicks(widgetId: string): number {
    const entry = getWidgetStats(widgetId);
    return entry ? entry.nb + entry.nbMonitor : 0;
  }

  async function clearAllStats(): Promise<void> {
    error.value = null;
    try {
      statsData.value = newStats();
      await writeWhole(false);
    } catch (cause) {
      setError(cause, "Failed to clear stats");
      console.error("Failed to clear stats:", cause);
      throw cause;
    }
  }

  async function removeWidgetStats(widgetId: string): Promise<void> {
    error.value = null;
    try {
      statsData.value = {
        ...statsData.value,
        widgets: statsData.value.widgets.filter((w) => w.widgetId !== widgetId),
      };
      delta.widgets.delete(widgetId);
      await writeWhole(true);
    } catch (cause) {
      setError(cause, "Failed to remove widget stats");
      console.error("Failed to remove widget stats:", cause);
      throw cause;
    }
  }

  async function getStatsFilePath(): Promise<string> {
    try {
      return await invoke("get_stats_file_path");
    } catch (cause) {
      console.error("Failed to get stats file path:", cause);
      return "";
    }
  }

  return {
    statsData,
    isLoading,
    isLoaded,
    error,
    allWidgetStats,
    totalWidgets,
    totalClicks,
    totalMonitoringExecutions,
    loadStats,
    saveStats,
    incrementWidgetClick,
    incrementAppLaunch,
    incrementAppMaximize,
    flushPendingSaves,
    getWidgetStats,
    getWidgetTotalClicks,
    clearAllStats,
    removeWidgetStats,
    getStatsFilePath,
  };
}

let pageStore: StatsStore | undefined;

/** The one statistics store of this page. */
export function useStats(): StatsStore {
  return (pageStore ??= createStatsStore());
}

export type { StatsDelta };
