// Closing the main window hides it to the tray; coming back from the tray re-places the anchor bar.
import { onBeforeUnmount, onMounted } from "vue";
import { getCurrentWindow, invoke, listen } from "@/bridge";
import { useStats, type StatsStore } from "@/stores/stats";

export async function minimizeToTray(): Promise<void> {
  try {
    await invoke("minimize_to_tray");
  } catch (error) {
    console.error("Erreur lors de la minimisation dans le tray:", error);
  }
}

export async function showFromTray(): Promise<void> {
  try {
    await invoke("show_from_tray");
  } catch (error) {
    console.error("Erreur lors de l'affichage depuis le tray:", error);
  }
}

export interface MainWindowTray {
  minimizeToTray: () => Promise<void>;
  showFromTray: () => Promise<void>;
}

export function useMainWindowTray(stats: StatsStore = useStats()): MainWindowTray {
  // Whether the window was still visible when it last lost the focus: a focus loss while hidden
  // means it went to the tray, so the next focus gain brings it back from there.
  let visibleAtLastFocusLoss = true;
  let unlistenClose: (() => void) | null = null;
  let unlistenFocus: (() => void) | null = null;
  let unmounted = false;

  async function onFocusChanged(focused: boolean): Promise<void> {
    if (focused) {
      await stats.incrementAppMaximize();
      if (!visibleAtLastFocusLoss) {
        try {
          await invoke("reposition_anchor_window");
        } catch (error) {
          console.error("Erreur lors du repositionnement de l'anchor:", error);
        }
      }
      visibleAtLastFocusLoss = true;
      return;
    }
    try {
      visibleAtLastFocusLoss = await getCurrentWindow().isVisible();
    } catch (error) {
      console.error("Failed to read the main window's visibility:", error);
    }
  }

  /** A listener whose registration ends after the unmount is removed at once. */
  function kept(unlisten: () => void): (() => void) | null {
    if (!unmounted) return unlisten;
    unlisten();
    return null;
  }

  onMounted(async () => {
    // Listening holds the close back: the window goes to the tray instead.
    unlistenClose = kept(await listen("window:close-requested", () => void minimizeToTray()));
    unlistenFocus = kept(await listen("window:focus-changed", (f) => void onFocusChanged(f)));
  });

  onBeforeUnmount(() => {
    unmounted = true;
    unlistenClose?.();
    unlistenFocus?.();
    unlistenClose = unlistenFocus = null;
  });

  return { minimizeToTray, showFromTray };
}
