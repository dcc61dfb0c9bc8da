// The main page's one-time start-up: preferences first, the examples on the first launch, then
// every record store, the active theme and one counted launch.
import { ref, type Ref } from "vue";
import { invoke } from "@/bridge";
import { usePreferences, type PreferencesStore } from "@/stores/preferences";
import { useStats, type StatsStore } from "@/stores/stats";
import { useTemplates, type TemplatesStore } from "@/stores/templates";
import { useThemes, type ThemesStore } from "@/stores/themes";
import { useWorkspaces, type WorkspacesStore } from "@/stores/workspaces";

export interface StartUpStores {
  preferences: PreferencesStore;
  workspaces: WorkspacesStore;
  templates: TemplatesStore;
  themes: ThemesStore;
  stats: StatsStore;
}

export interface AppInitialization {
  initialized: Ref<boolean>;
  initializing: Ref<boolean>;
  /** True once a start-up is over, well or not, and the frame after it has been drawn: what the
   * first widgets do not need waits for it, so as not to hold their frame back. */
  settled: Ref<boolean>;
  initializeApp(): Promise<void>;
}

export function createAppInitialization(stores: StartUpStores): AppInitialization {
  const initialized = ref(false);
  const initializing = ref(false);
  const settled = ref(false);

  async function enableAutostart(): Promise<void> {
    try {
      await invoke("plugin:autostart|enable");
      console.log("Autostart enabled by default");
    } catch (error) {
      console.error("Failed to enable autostart:", error);
    }
  }

  async function importExamples(): Promise<void> {
    // Preferences that could not be parsed read as the defaults, which say first launch too: the
    // records already stored are then the user's, and an account that has any is no new one.
    const [workspaces, templates] = await Promise.all([
      invoke("load_workspaces"),
      invoke("load_templates"),
    ]);
    const newAccount = workspaces.length === 0 && templates.length === 0;
    console.log("First launch detected, loading example workspaces...");
    await stores.workspaces.loadExampleWorkspaces(new Set(workspaces.map((w) => w.id)));
    console.log("Loading example templates...");
    await stores.templates.loadExampleTemplates(new Set(templates.map((t) => t.id)));
    if (newAccount) await enableAutostart();
    await stores.preferences.updatePreference("firstLaunch", false);
    console.log("Example workspaces and templates loaded successfully");
  }

  async function initializeApp(): Promise<void> {
    if (initialized.value || initializing.value) {
      console.log("App already initialized or initializing, skipping...");
      return;
    }
    initializing.value = true;
    console.log("Starting app initialization...");
    try {
      const prefs = await stores.preferences.loadPreferences();
      // After a failed read the record in memory is only the defaults, which say first launch:
      // importing then would overwrite the user's edited examples and turn launch at login back on.
      if (prefs.firstLaunch && !stores.preferences.lastLoadFailed.value) await importExamples();
      await Promise.all([
        stores.themes.loadThemes(),
        stores.workspaces.loadWorkspaces(),
        stores.templates.loadTemplates(),
        stores.stats.loadStats(),
      ]);
      const theme = stores.themes.activeTheme.value;
      if (theme) stores.themes.applyTheme(theme);
      await stores.stats.incrementAppLaunch();
      initialized.value = true;
      console.log("App initialization completed successfully");
    } catch (error) {
      console.error("App initialization failed:", error);
      throw error;
    } finally {
      initializing.value = false;
      // A frame's animation callbacks run before it is drawn; a task queued there runs after.
      requestAnimationFrame(() => setTimeout(() => (settled.value = true)));
    }
  }

  return { initialized, initializing, settled, initializeApp };
}

let pageInitialization: AppInitialization | undefined;

/** The one start-up state of this page, over the page's own stores. */
export function useAppInitialization(): AppInitialization {
  return (pageInitialization ??= createAppInitialization({
    preferences: usePreferences(),
    workspaces: useWorkspaces(),
    templates: useTemplates(),
    themes: useThemes(),
    stats: useStats(),
  }));
}
