// The execution history, kept in the browser storage that every page of the program shares. Each
// write reads the stored list again and applies this page's own operations to it, so entries
// written by another page survive and a clear made elsewhere does not come back.
import { ref, toRaw, type Ref } from "vue";
import { newId } from "./ids";

export interface HistoryEntry {
  id: string;
  timestamp: Date;
  widgetId: string;
  widgetName?: string | null;
  workspaceId: string;
  workspaceName: string;
  actionType: string;
  success: boolean;
  result?: string;
  error?: string;
  duration: number;
}

export type NewHistoryEntry = Omit<HistoryEntry, "id" | "timestamp">;
export type HistoryChanges = Partial<Omit<HistoryEntry, "id">>;

export interface HistoryStats {
  total: number;
  successful: number;
  failed: number;
  successRate: number;
  avgDuration?: number;
}

export const HISTORY_KEY = "execution_history";
export const HISTORY_ENABLED_KEY = "history_enabled";
export const HISTORY_LIMIT = 500;
/** Deferred updates (a streamed run's output) reach the storage at most this often. */
export const DEFERRED_WRITE_MS = 1000;

export interface HistoryStore {
  history: Ref<HistoryEntry[]>;
  historyEnabled: Ref<boolean>;
  addHistoryEntry(entry: NewHistoryEntry): string | undefined;
  updateHistoryEntry(id: string, changes: HistoryChanges): void;
  /** Changes the entry in memory at once and in the storage within a second. */
  deferHistoryUpdate(id: string, changes: HistoryChanges): void;
  clearHistory(): void;
  getHistoryByWorkspace(workspaceId: string): HistoryEntry[];
  getHistoryByWidget(widgetId: string): HistoryEntry[];
  getRecentFailures(limit?: number): HistoryEntry[];
  getStats(): HistoryStats;
  toggleHistory(enabled: boolean): void;
}

function parseStored(text: string): HistoryEntry[] {
  const list: unknown = JSON.parse(text);
  if (!Array.isArray(list)) throw new Error("the stored history is not a list");
  return list.map((item: unknown) => {
    if (item === null || typeof item !== "object") throw new Error("a history entry is no object");
    const entry = item as HistoryEntry & { timestamp: string };
    return { ...entry, timestamp: new Date(entry.timestamp) };
  });
}

/** The stored list; an empty one when there is none; null when it cannot be read. */
function readStored(): HistoryEntry[] | null {
  try {
    const text = localStorage.getItem(HISTORY_KEY);
    return text === null ? [] : parseStored(text);
  } catch (error) {
    console.error("Failed to load execution history:", error);
    return null;
  }
}

function readEnabled(fallback: boolean): boolean {
  try {
    const text = localStorage.getItem(HISTORY_ENABLED_KEY);
    return text === null ? true : text === "true";
  } catch {
    return fallback;
  }
}

export function createHistoryStore(): HistoryStore {
  const history = ref<HistoryEntry[]>(readStored() ?? []) as Ref<HistoryEntry[]>;
  const historyEnabled = ref(readEnabled(true));

  // This page's operations that the storage does not hold yet; they survive a failed write.
  let unsavedAdds: HistoryEntry[] = [];
  const unsavedChanges = new Map<string, HistoryChanges>();
  let unsavedClear = false;
  let lastWrite = 0;
  let deferTimer: ReturnType<typeof setTimeout> | null = null;

  function withChanges(entry: HistoryEntry): HistoryEntry {
    const changes = unsavedChanges.get(entry.id);
    return changes ? { ...entry, ...changes } : entry;
  }

  function write(): void {
    // An unreadable stored list is replaced by what this page knows.
    const base = unsavedClear ? [] : (readStored() ?? history.value);
    const added = new Set(unsavedAdds.map((e) => e.id));
    const list = [...unsavedAdds, ...base.filter((e) => !added.has(e.id))]
      .slice(0, HISTORY_LIMIT)
      .map(withChanges);
    lastWrite = Date.now();
    try {
      localStorage.setItem(HISTORY_KEY, JSON.stringify(list));
      unsavedAdds = [];
      unsavedChanges.clear();
      unsavedClear = false;
    } catch (error) {
      console.error("Failed to save execution history:", error);
      const kept = new Set(list.map((e) => e.id));
      unsavedAdds = unsavedAdds.filter((e) => kept.has(e.id));
      for (const id of unsavedChanges.keys()) if (!kept.has(id)) unsavedChanges.delete(id);
    }
    history.value = list;
  }

  function addHistoryEntry(entry: NewHistoryEntry): string | undefined {
    // Another page may have switched recording off since this one loaded.
    historyEnabled.value = readEnabled(historyEnabled.value);
    if (!historyEnabled.value) return undefined;
    const made: HistoryEntry = { ...entry, id: newId(), timestamp: new Date() };
    unsavedAdds = [made, ...unsavedAdds].slice(0, HISTORY_LIMIT);
    write();
    return made.id;
  }

  function stageChanges(id: string, changes: HistoryChanges): boolean {
    // Found in the plain list: a streamed run stages a change for every read of output, and the
    // reactive list's search cost several times the change itself.
    const list = toRaw(history.value);
    const index = list.findIndex((e) => e.id === id);
    if (index < 0) return false;
    unsavedChanges.set(id, { ...unsavedChanges.get(id), ...changes });
    history.value[index] = { ...list[index], ...changes };
    return true;
  }

  function updateHistoryEntry(id: string, changes: HistoryChanges): void {
    if (stageChanges(id, changes)) write();
  }

  function deferHistoryUpdate(id: string, changes: HistoryChanges): void {
    if (!stageChanges(id, changes) || deferTimer !== null) return;
    const delay = Math.max(0, lastWrite + DEFERRED_WRITE_MS - Date.now());
    deferTimer = setTimeout(() => {
      deferTimer = null;
      if (unsavedChanges.size > 0) write();
    }, delay);
  }

  function clearHistory(): void {
    unsavedAdds = [];
    unsavedChanges.clear();
    unsavedClear = true;
    write();
  }

  function toggleHistory(enabled: boolean): void {
    historyEnabled.value = enabled;
    try {
      localStorage.setItem(HISTORY_ENABLED_KEY, String(enabled));
    } catch (error) {
      console.error("Failed to save history setting:", error);
    }
  }

  function getStats(): HistoryStats {
    const list = history.value;
    const total = list.length;
    const successful = list.filter((e) => e.success).length;
    const durations = list.reduce(
      (sum, e) => (typeof e.duration === "number" ? sum + e.duration : sum),
      0,
    );
    return {
      total,
      successful,
      failed: total - successful,
      successRate: total === 0 ? 0 : (successful / total) * 100,
      avgDuration: total === 0 ? undefined : durations / total,
    };
  }

  return {
    history,
    historyEnabled,
    addHistoryEntry,
    updateHistoryEntry,
    deferHistoryUpdate,
    clearHistory,
    getHistoryByWorkspace: (id) => history.value.filter((e) => e.workspaceId === id),
    getHistoryByWidget: (id) => history.value.filter((e) => e.widgetId === id),
    getRecentFailures: (limit = 10) => history.value.filter((e) => !e.success).slice(0, limit),
    getStats,
    toggleHistory,
  };
}

let pageHistory: HistoryStore | undefined;

/** The one execution history of this page. */
export function useHistory(): HistoryStore {
  return (pageHistory ??= createHistoryStore());
}
