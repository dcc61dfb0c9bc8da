// The page's copy of the user preferences: loaded and written back whole, changes saved throttled.
import { ref, type Ref } from "vue";
import { invoke } from "@/bridge";
import type { UserPreferences } from "@/types/records";
import { DebouncedSaver } from "./debouncedSaver";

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

export function createPreferencesStore(): PreferencesStore {
  const preferences = ref(pageDefaults()) as Ref<PagePreferences>;
  const lastLoadFailed = ref(false);
  let saver: DebouncedSaver | null = null;

  async function save(): Promise<void> {
    try {
      await invoke("save_preferences", { preferences: preferences.value });
    } catch (error) {
      console.error("Failed to save preferences:", error);
      throw error;
    }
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
    try {
      const stored = await invoke("load_preferences");
      preferences.value = { ...pageDefaults(), ...stored };
      lastLoadFailed.value = false;
    } catch (error) {
      console.error("Failed to load preferences:", error);
      // The defaults stay in memory only: writing them would replace whatever the file holds.
      preferences.value = pageDefaults();
      lastLoadFailed.value = true;
      return preferences.value;
    }
    await save();
    return preferences.value;
  }

  async function updatePreferences(changes: Partial<PagePreferences>): Promise<void> {
    const current = ensureSaver();
    preferences.value = { ...preferences.value, ...changes };
    current.requestSave();
  }

  async function updatePreference<K extends keyof PagePreferences>(
    key: K,
    value: PagePreferences[K],
  ): Promise<void> {
    await updatePreferences({ [key]: value } as Partial<PagePreferences>);
  }

  async function resetPreferences(): Promise<void> {
    ensureSaver();
    preferences.value = pageDefaults();
    await save();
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
