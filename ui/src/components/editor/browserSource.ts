// Where the editor gets the installed browsers: anything with a list and a loader.
import { ref, type Ref } from "vue";
import { invoke } from "@/bridge";
import type { InstalledBrowser } from "@/types";

export interface BrowserSource {
  browsers: Ref<InstalledBrowser[]>;
  /** Never rejects: a failed load leaves the list empty. */
  loadBrowsers(): Promise<void>;
}

/** A plain loader of the native list, for a page that keeps no browser list of its own. */
export function installedBrowserSource(): BrowserSource {
  const browsers = ref<InstalledBrowser[]>([]);
  async function loadBrowsers(): Promise<void> {
    try {
      browsers.value = await invoke("get_installed_browsers");
    } catch (error) {
      browsers.value = [];
      console.error("Error loading browsers:", error);
    }
  }
  return { browsers, loadBrowsers };
}
