// What the settings dialog reads from the shell: the data directory, the version and launch at login.
import { ref } from "vue";
import { invoke } from "@/bridge";
import { usePreferences } from "@/stores/preferences";
import { dataDirectoryText } from "./dataDirectory";

export const DIRECTORY_ERROR = "Error loading directory";

export function useSettingsDialog() {
  const directory = ref("");
  const directoryLoading = ref(false);
  const launchAtLogin = ref(false);
  const version = ref("");

  async function loadDirectory(): Promise<void> {
    directoryLoading.value = true;
    try {
      directory.value = dataDirectoryText(await invoke("get_workspaces_directory"));
    } catch (error) {
      console.error("Failed to get workspaces directory:", error);
      directory.value = DIRECTORY_ERROR;
    } finally {
      directoryLoading.value = false;
    }
  }

  async function loadVersion(): Promise<void> {
    try {
      version.value = await invoke("plugin:app|version");
    } catch (error) {
      console.error("Failed to get app version:", error);
    }
  }

  /** Read at every opening: the first start switches it on after the page has loaded. */
  async function syncLaunchAtLogin(): Promise<void> {
    try {
      launchAtLogin.value = await invoke("plugin:autostart|is_enabled");
    } catch (error) {
      console.error("Failed to sync autostart state:", error);
    }
  }

  async function setLaunchAtLogin(on: boolean): Promise<void> {
    launchAtLogin.value = on;
    try {
      await invoke(on ? "plugin:autostart|enable" : "plugin:autostart|disable");
    } catch (error) {
      console.error("Failed to toggle launch at startup:", error);
      launchAtLogin.value = !on;
    }
  }

  async function openDirectory(): Promise<void> {
    try {
      await invoke("open_file", { path: directory.value, args: null });
    } catch (error) {
      console.error("Failed to open directory:", error);
    }
  }

  /**
   * Shows or hides the anchor bar. The stored anchor is read first and only `show` changes: the
   * bar's edge and place are changed by dragging it, so the page's copy may be older than the file.
   * The file is written before the command, which creates a missing bar from it.
   */
  async function setAnchorShown(show: boolean): Promise<void> {
    const { preferences } = usePreferences();
    // Only `show` changes in the page's copy too: a stored edge taken in here would count as this
    // page's change and be written back over a later drag.
    preferences.value = { ...preferences.value, anchor: { ...preferences.value.anchor, show } };
    try {
      const stored = await invoke("load_preferences");
      const anchor = { ...stored.anchor, show };
      await invoke("save_preferences", { preferences: { ...stored, anchor } });
    } catch (error) {
      // The switch still works: the page's copy carries the choice to its next save.
      console.error("Failed to save anchor preference:", error);
    }
    try {
      await invoke("toggle_anchor_window", { show });
    } catch (error) {
      console.error("Failed to toggle anchor window:", error);
    }
  }

  return {
    directory,
    directoryLoading,
    launchAtLogin,
    version,
    loadDirectory,
    loadVersion,
    syncLaunchAtLogin,
    setLaunchAtLogin,
    openDirectory,
    setAnchorShown,
  };
}
