// The page's copy of the user preferences. Other windows and the anchor bar write the same file, so
// a save reads the stored record first and puts over it only what this page changed; changes are
// saved throttled.
import { ref, type Ref } from "vue";
import { invoke } from "@/bridge";
import type { UserPreferences } from "@/types/records";
import { DebouncedSaver } from "./debouncedSaver";
import { changesSince, isEmpty, withChanges, type PreferenceChanges } from "./preferenceChanges";

/** The record plus the keys that live only in the page (dropped by the native side). */
export interface PagePreferences extends UserPreferences {
  availableVersion: string | null;
  historyMaxOutputLines: number;
}

/** A fresh copy of the page defaults each call, so no record ever shares the defaults' objects. */
export function pageDefaults(): PagePreferences {
  return {
    firstLaunch: true,
    autoStartMonitors: true,
    anchor: {
      show: true,
      edge: "top",
      positionPercent: 0.9,
      color: "var(--accent-primary)",
      width: 30,
      height: 4,
    },
    showConsole: false,
    checkForUpdatesAutomatically: true,
    lastUpdateCheck: null,
    availableVersion: null,
    workspacesOrder: [],
    workspacesHidden: [],
    templatesOrder: [],
    quickAccessOrder: [],
    historyMaxOutputLines: 10,
    helpTooltipsShown: [],
  };
}

export const PREFERENCES_DEBOUNCE_MS = 2000;

export interface PreferencesStore {
  preferences: Ref<PagePreferences>;
  /** True when the last load failed: the record in memory is then the page defaults. */
  lastLoadFailed: Ref<boolean>;
  loadPreferences(): Promise<PagePreferences>;
  updatePreference<K extends keyof PagePreferences>(
    key: K,
    value: PagePreferences[K],
  ): Promise<void>;
  updatePreferences(changes: Partial<PagePreferences>): Promise<void>;
  resetPreferences(): Promise<void>;
  flushPendingSaves(): Promise<void>;
}

/** A copy that shares no list or anchor with the page's reactive record. */
function snapshot(record: PagePreferences): PagePreferences {
  return JSON.parse(JSON.stringify(record)) as PagePreferences;
}

export function createPreferencesStore(): PreferencesStore {
  const preferences = ref(pageDefaults()) as Ref<PagePreferences>;
  const lastLoadFailed = ref(false);
  // The record as this page last knew the file to hold it: changes are measured against it.
  let known = snapshot(preferences.value);
  let loads = 0;
  let saver: DebouncedSaver | null = null;

  /** Writes `stored` with the changes over it; the page-only keys travel along and are dropped. */
  async function write(stored: UserPreferences, changes: PreferenceChanges): Promise<void> {
    const { availableVersion, historyMaxOutputLines } = preferences.value;
    const record = { ...withChanges(stored, changes), availableVersion, historyMaxOutputLines };
    const generation = loads;
    try {
      await invoke("save_preferences", { preferences: record });
    } catch (error) {
      console.error("Failed to save preferences:", error);
      throw error;
    }
    // A load that answered meanwhile has set what the page knows; these changes are in the file.
    if (generation === loads) known = withChanges(known, changes);
  }

  /** The throttled save. The read and the write are two calls, so another window may write between. */
  async function save(): Promise<void> {
    let stored: UserPreferences;
    try {
      stored = await invoke("load_preferences");
    } catch (error) {
      console.error("Failed to save preferences:", error);
      throw error;
    }
    const changes = changesSince(known, preferences.value);
    if (!isEmpty(changes)) await write(stored, changes);
  }

  function ensureSaver(): DebouncedSaver {
    saver ??= new DebouncedSaver({
      debounceMs: PREFERENCES_DEBOUNCE_MS,
      saveFn: save,
      onError: (error) => console.error("Failed to save preferences (debounced):", error),
    });
    return saver;
  }

  async function loadPreferences(): Promise<PagePreferences> {
    ensureSaver();
    let stored: UserPreferences;
    try {
      stored = await invoke("load_preferences");
    } catch (error) {
      console.error("Failed to load preferences:", error);
      loads += 1;
      // The defaults stay in memory only: writing them would replace whatever the file holds.
      preferences.value = pageDefaults();
      known = snapshot(preferences.value);
      lastLoadFailed.value = true;
      return preferences.value;
    }
    loads += 1;
    preferences.value = { ...pageDefaults(), ...stored };
    known = snapshot(preferences.value);
    lastLoadFailed.value = false;
    // Only members the answer lacked (now the defaults) are written; a complete answer is not.
    const missing = changesSince(stored, preferences.value);
    if (!isEmpty(missing)) await write(stored, missing);
    return preferences.value;
  }

  // The change is the page's at once; the saver writes it when its interval allows.
  function updatePreferences(changes: Partial<PagePreferences>): Promise<void> {
    const current = ensureSaver();
    preferences.value = { ...preferences.value, ...changes };
    current.requestSave();
    return Promise.resolve();
  }

  async function updatePreference<K extends keyof PagePreferences>(
    key: K,
    value: PagePreferences[K],
  ): Promise<void> {
    await updatePreferences({ [key]: value });
  }

  /** A reset replaces every member, so the whole record is written without reading first. */
  async function resetPreferences(): Promise<void> {
    ensureSaver();
    preferences.value = pageDefaults();
    loads += 1;
    const written = snapshot(preferences.value);
    try {
      await invoke("save_preferences", { preferences: preferences.value });
    } catch (error) {
      console.error("Failed to save preferences:", error);
      throw error;
    }
    known = written;
  }

  async function flushPendingSaves(): Promise<void> {
    if (saver) await saver.flush();
  }

  return {
    preferences,
    lastLoadFailed,
    loadPreferences,
    updatePreference,
    updatePreferences,
    resetPreferences,
    flushPendingSaves,
  };
}

let pageStore: PreferencesStore | undefined;

/** The one preferences store of this page. */
export function usePreferences(): PreferencesStore {
  return (pageStore ??= createPreferencesStore());
}
