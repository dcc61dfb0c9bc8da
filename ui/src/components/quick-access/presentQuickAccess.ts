import { getCurrentWindow, invoke, listen } from "@/bridge";

// Header, empty list and footer: what an empty quick-access list needs.
const EMPTY_LIST_HEIGHT = 45 + 200 + 50;

/** The window sizes itself, then shows and takes the focus; again at every reopen event. */
export async function presentQuickAccess(fromAnchor: boolean): Promise<void> {
  const win = getCurrentWindow();
  const present = async () => {
    try {
      await win.hide();
    } catch (error) {
      console.error("Failed to hide window:", error);
    }
    try {
      await invoke("resize_quick_access_window", { height: EMPTY_LIST_HEIGHT, fromAnchor });
    } catch (error) {
      console.error("Failed to resize window:", error);
    }
    try {
      await win.show();
      await win.setFocus();
    } catch (error) {
      console.error("Failed to show window:", error);
    }
  };
  // Subscribed before the first showing: a reopen asked for as soon as the window shows is not lost.
  await listen(fromAnchor ? "anchor-quick-access-reopen" : "tray-quick-access-reopen", () => {
    void present();
  });
  await present();
}
