// The main page's one update state: check, download and install through the shell's updater.
import { ref, type Ref } from "vue";
import { errorText, invoke, listen, type UpdateOffer } from "@/bridge";
import { useHistory, type HistoryStore } from "@/stores/history";
import { usePreferences, type PreferencesStore } from "@/stores/preferences";
import { useStats, type StatsStore } from "@/stores/stats";
import { updateCheckStamp, checkedToday } from "./updateStamp";

export interface UpdateInfo {
  available: boolean;
  currentVersion: string;
  latestVersion?: string;
  body?: string | null;
}

/** Shown in place of any error when this build has no update source. */
export const UPDATES_NOT_CONFIGURED = "Updates are not configured in this build";
export const AUTO_CHECK_DELAY_MS = 20000;

/** A build without an updater answers its calls as unknown, or says so itself. */
function meansNotConfigured(text: string): boolean {
  return text === UPDATES_NOT_CONFIGURED || /^Command plugin:updater\|\w+ not found$/.test(text);
}

export interface UpdateManager {
  updateInfo: Ref<UpdateInfo | null>;
  isChecking: Ref<boolean>;
  checkError: Ref<string | null>;
  isDownloading: Ref<boolean>;
  downloadError: Ref<string | null>;
  isUpdateReadyToInstall: Ref<boolean>;
  /** False once the updater has said this build has no update source. */
  updatesConfigured: Ref<boolean>;
  checkForUpdates(): Promise<UpdateInfo | null>;
  downloadUpdate(): Promise<boolean>;
  installUpdate(): Promise<boolean>;
  clearUpdateInfo(): void;
  initAutoUpdate(): void;
}

export function createUpdateManager(
  prefs: PreferencesStore = usePreferences(),
  stats: Pick<StatsStore, "flushPendingSaves"> = useStats(),
  history: Pick<HistoryStore, "flushHistory"> = useHistory(),
): UpdateManager {
  const updateInfo = ref<UpdateInfo | null>(null);
  const isChecking = ref(false);
  const checkError = ref<string | null>(null);
  const isDownloading = ref(false);
  const downloadError = ref<string | null>(null);
  const isUpdateReadyToInstall = ref(false);
  const updatesConfigured = ref(true);
  let pending: UpdateOffer | null = null;
  let downloadedBytes = 0;
  let autoStarted = false;

  /** The text to show for a failure, or null when the build simply has no updater. */
  function failureText(error: unknown): string | null {
    const text = errorText(error);
    if (meansNotConfigured(text)) {
      updatesConfigured.value = false;
      return null;
    }
    return text;
  }

  async function checkForUpdates(): Promise<UpdateInfo | null> {
    const { updatePreference } = prefs;
    isChecking.value = true;
    checkError.value = null;
    try {
      const offer = await invoke("plugin:updater|check");
      updatesConfigured.value = true;
      await updatePreference("lastUpdateCheck", updateCheckStamp(new Date()));
      let info: UpdateInfo;
      if (offer) {
        info = {
          available: true,
          currentVersion: offer.currentVersion,
          latestVersion: offer.version,
          body: offer.body,
        };
        await updatePreference("availableVersion", offer.version);
      } else {
        info = { available: false, currentVersion: "" };
        await updatePreference("availableVersion", null);
      }
      updateInfo.value = info;
      return info;
    } catch (error) {
      checkError.value = failureText(error);
      // A build without an update source is not a failure: the Update section says so.
      if (checkError.value !== null) console.error("Failed to check for updates:", error);
      updateInfo.value = null;
      return null;
    } finally {
      isChecking.value = false;
    }
  }

  async function download(offer: UpdateOffer): Promise<void> {
    const stop = await listen("update-download", (progress) => {
      if (progress.id !== offer.id) return;
      if (progress.event === "Started") {
        downloadedBytes = 0;
        console.log("Download started");
      } else if (progress.event === "Progress") {
        downloadedBytes += progress.chunkLength ?? 0;
        console.log(`Downloaded ${downloadedBytes} bytes`);
      } else {
        console.log("Download finished");
      }
    });
    try {
      await invoke("plugin:updater|download", { id: offer.id });
    } finally {
      stop();
    }
  }

  async function downloadUpdate(): Promise<boolean> {
    isDownloading.value = true;
    downloadError.value = null;
    isUpdateReadyToInstall.value = false;
    try {
      // Always a fresh offer: an earlier check's object may be stale.
      const offer = await invoke("plugin:updater|check");
      if (!offer) {
        downloadError.value = "No update available";
        return false;
      }
      await download(offer);
      pending = offer;
      isUpdateReadyToInstall.value = true;
      console.log("Update downloaded and ready to install");
      return true;
    } catch (error) {
      console.error("Failed to download update:", error);
      downloadError.value = failureText(error);
      return false;
    } finally {
      isDownloading.value = false;
    }
  }

  async function installUpdate(): Promise<boolean> {
    if (!pending) {
      downloadError.value = "No update ready to install";
      return false;
    }
    try {
      console.log("Installing update...");
      // The new version replaces this one: pending saves must reach the files first.
      history.flushHistory();
      await Promise.all([prefs.flushPendingSaves(), stats.flushPendingSaves()]);
      await invoke("plugin:updater|install", { id: pending.id });
      console.log("Update installed, app will restart...");
      return true;
    } catch (error) {
      console.error("Failed to install update:", error);
      downloadError.value = failureText(error);
      return false;
    }
  }

  function clearUpdateInfo(): void {
    updateInfo.value = null;
    checkError.value = null;
    downloadError.value = null;
    isUpdateReadyToInstall.value = false;
    pending = null;
  }

  async function automaticCheck(): Promise<void> {
    try {
      const { preferences } = prefs;
      if (!preferences.value.checkForUpdatesAutomatically) {
        console.log("Automatic update checking is disabled");
        return;
      }
      if (checkedToday(preferences.value.lastUpdateCheck, new Date())) {
        console.log("Already checked for updates today, skipping...");
        return;
      }
      console.log("Checking for updates automatically...");
      const info = await checkForUpdates();
      if (info?.available) {
        console.log(`Update available: ${info.latestVersion}, downloading...`);
        if (await downloadUpdate())
          console.log("Update downloaded successfully and ready to install");
        else console.error("Failed to download update");
      } else {
        console.log("No update available");
      }
    } catch (error) {
      console.error("Auto-update check failed:", error);
    }
  }

  function initAutoUpdate(): void {
    if (autoStarted) {
      console.log("Auto-update already initialized, skipping...");
      return;
    }
    autoStarted = true;
    console.log("Auto-update manager initialized, will check in 20s...");
    setTimeout(() => void automaticCheck(), AUTO_CHECK_DELAY_MS);
  }

  return {
    updateInfo,
    isChecking,
    checkError,
    isDownloading,
    downloadError,
    isUpdateReadyToInstall,
    updatesConfigured,
    checkForUpdates,
    downloadUpdate,
    installUpdate,
    clearUpdateInfo,
    initAutoUpdate,
  };
}

let pageManager: UpdateManager | undefined;

/** The one update manager of this page. */
export function useUpdateManager(): UpdateManager {
  return (pageManager ??= createUpdateManager());
}
