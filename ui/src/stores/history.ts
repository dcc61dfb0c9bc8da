// The execution history, kept in the browser storage that every page of the program shares. Each
// write reads the stored list again and applies this page's own operations to it, so entries
// written by another page survive and a clear made elsewhere does not come back. The operations
// of one page reach the storage together, at most once a second. When another page writes, this
// page shows the stored list with its own operations not yet written laid over it.
import { ref, shallowRef, triggerRef, type Ref } from "vue";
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
/**
 * This page's operations reach the storage at most this often: each write reads, parses and
 * writes up to 500 entries again, and 200 monitors answering at once would do it 200 times.
 */
export const HISTORY_WRITE_MS = 1000;

export interface HistoryStore {
  history: Ref<HistoryEntry[]>;
  historyEnabled: Ref<boolean>;
  addHistoryEntry(entry: NewHistoryEntry): string | undefined;
  updateHistoryEntry(id: string, changes: HistoryChanges): void;
  /** Changes the entry in memory at once and in the storage within a second. */
  deferHistoryUpdate(id: string, changes: HistoryChanges): void;
  clearHistory(): void;
  /** Writes what this page has not stored yet, at once (before the program quits). */
  flushHistory(): void;
  /** Shows what another page stored, with this page's operations not yet written over it. */
  followStored(): void;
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

/**
 * This page's adds (newest first) placed into the stored list as if each had been written when it
 * was made: an entry another page stored in between stays ahead of this page's older adds.
 */
function placeAdds(adds: HistoryEntry[], stored: HistoryEntry[]): HistoryEntry[] {
  const added = new Set(adds.map((e) => e.id));
  const base = stored.filter((e) => !added.has(e.id));
  const list: HistoryEntry[] = [];
  let b = 0;
  for (const add of adds) {
    const made = add.timestamp.getTime();
    while (b < base.length && base[b].timestamp.getTime() > made) list.push(base[b++]);
    list.push(add);
  }
  return list.concat(base.slice(b)).slice(0, HISTORY_LIMIT);
}

/** Puts the entry first in the list, which keeps its newest entries up to the limit. */
function putFirst(list: HistoryEntry[], entry: HistoryEntry): void {
  list.unshift(entry);
  if (list.length > HISTORY_LIMIT) list.length = HISTORY_LIMIT;
}

export function createHistoryStore(): HistoryStore {
  // Reactive as a whole: every check of every monitor adds an entry, and a deeply reactive list
  // made each add copy up to 500 entries and each search go through a proxy per entry.
  const history: Ref<HistoryEntry[]> = shallowRef(readStored() ?? []);
  const historyEnabled = ref(readEnabled(true));

  // This page's operations that the storage does not hold yet; they survive a failed write.
  let unsavedAdds: HistoryEntry[] = [];
  const unsavedChanges = new Map<string, HistoryChanges>();
  let unsavedClear = false;
  let lastWrite = 0;
  let writeTimer: ReturnType<typeof setTimeout> | null = null;

  function withChanges(entry: HistoryEntry): HistoryEntry {
    const changes = unsavedChanges.get(entry.id);
    return changes ? { ...entry, ...changes } : entry;
  }

  const unsaved = () => unsavedClear || unsavedAdds.length > 0 || unsavedChanges.size > 0;

  /** One read of the stored list, this page's operations applied to it, one write. */
  function write(): void {
    if (writeTimer !== null) clearTimeout(writeTimer);
    writeTimer = null;
    // An unreadable stored list is replaced by what this page knows.
    const base = unsavedClear ? [] : (readStored() ?? history.value);
    const list = placeAdds(unsavedAdds, base).map(withChanges);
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

  /** Writes at once when the last write is a second old, else once at the end of that second. */
  function scheduleWrite(): void {
    if (writeTimer !== null) return;
    const delay = lastWrite + HISTORY_WRITE_MS - Date.now();
    if (delay <= 0) {
      write();
      return;
    }
    writeTimer = setTimeout(() => {
      writeTimer = null;
      if (unsaved()) write();
    }, delay);
  }

  function flushHistory(): void {
    if (unsaved()) write();
  }

  function followStored(): void {
    historyEnabled.value = readEnabled(historyEnabled.value);
    const stored = readStored();
    // An unreadable list is replaced at this page's next write; until then it shows what it has.
    if (stored === null) return;
    history.value = placeAdds(unsavedAdds, unsavedClear ? [] : stored).map(withChanges);
  }

  function addHistoryEntry(entry: NewHistoryEntry): string | undefined {
    // Another page may have switched recording off since this one loaded.
    historyEnabled.value = readEnabled(historyEnabled.value);
    if (!historyEnabled.value) return undefined;
    const made: HistoryEntry = { ...entry, id: newId(), timestamp: new Date() };
    putFirst(unsavedAdds, made);
    putFirst(history.value, made);
    triggerRef(history);
    scheduleWrite();
    return made.id;
  }

  function stageChanges(id: string, changes: HistoryChanges): boolean {
    const list = history.value;
    const index = list.findIndex((e) => e.id === id);
    if (index < 0) return false;
    unsavedChanges.set(id, { ...unsavedChanges.get(id), ...changes });
    list[index] = { ...list[index], ...changes };
    triggerRef(history);
    return true;
  }

  function updateHistoryEntry(id: string, changes: HistoryChanges): void {
    if (stageChanges(id, changes)) write();
  }

  function deferHistoryUpdate(id: string, changes: HistoryChanges): void {
    if (stageChanges(id, changes)) scheduleWrite();
  }

  // At once: a clear made later by the user must not wipe what another page adds meanwhile.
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
    flushHistory,
    followStored,
    getHistoryByWorkspace: (id) => history.value.filter((e) => e.workspaceId === id),
    getHistoryByWidget: (id) => history.value.filter((e) => e.widgetId === id),
    getRecentFailures: (limit = 10) => history.value.filter((e) => !e.success).slice(0, limit),
    getStats,
    toggleHistory,
  };
}

let pageHistory: HistoryStore | undefined;

/**
 * The one execution history of this page: it follows what the other pages store, and what it has
 * not stored yet is stored as it closes.
 */
export function useHistory(): HistoryStore {
  if (!pageHistory) {
    const made = createHistoryStore();
    // Told only of other pages' writes; null when the whole storage was cleared.
    window.addEventListener("storage", (event) => {
      if (event.key === null || event.key === HISTORY_KEY || event.key === HISTORY_ENABLED_KEY)
        made.followStored();
    });
    window.addEventListener("pagehide", () => made.flushHistory());
    pageHistory = made;
  }
  return pageHistory;
}
