// The page's list of installed browsers, read from the native side at most once per cache lifetime,
// and the road by which browser actions open their URLs.
import { ref, type Ref } from "vue";
import { errorText, invoke } from "@/bridge";
import type { InstalledBrowser } from "@/types/results";

export const BROWSER_CACHE_MS = 900_000;

export interface Browsers {
  browsers: Ref<InstalledBrowser[]>;
  isLoading: Ref<boolean>;
  error: Ref<string | null>;
  loadBrowsers(force?: boolean): Promise<void>;
  openUrl(url: string, browserPath?: string | null, privateMode?: boolean | null): Promise<void>;
  refreshBrowsers(): Promise<void>;
}

export function createBrowsers(): Browsers {
  const browsers = ref<InstalledBrowser[]>([]);
  const isLoading = ref(false);
  const error = ref<string | null>(null);
  let lastLoad = 0;

  async function loadBrowsers(force = false): Promise<void> {
    const now = Date.now();
    const fresh = browsers.value.length > 0 && now - lastLoad < BROWSER_CACHE_MS;
    if (!force && fresh) return;
    // A caller during a load does not wait for it: the list updates when that load ends.
    if (isLoading.value) return;
    isLoading.value = true;
    error.value = null;
    try {
      browsers.value = await invoke("get_installed_browsers");
      lastLoad = now;
    } catch (cause) {
      error.value = `Failed to load browsers: ${errorText(cause)}`;
      browsers.value = [];
      console.error("Error loading browsers:", cause);
    } finally {
      isLoading.value = false;
    }
  }

  async function openUrl(
    url: string,
    browserPath?: string | null,
    privateMode?: boolean | null,
  ): Promise<void> {
    try {
      await invoke("open_url_in_browser", {
        url,
        browserPath: browserPath ? browserPath : "default",
        privateMode: privateMode ?? false,
      });
    } catch (cause) {
      error.value = `Failed to open URL: ${errorText(cause)}`;
      console.error("Error opening URL:", cause);
      throw cause;
    }
  }

  async function refreshBrowsers(): Promise<void> {
    lastLoad = 0;
    await loadBrowsers(true);
  }

  return { browsers, isLoading, error, loadBrowsers, openUrl, refreshBrowsers };
}

let pageBrowsers: Browsers | undefined;

/** The one browser list of this page. */
export function useBrowsers(): Browsers {
  return (pageBrowsers ??= createBrowsers());
}
