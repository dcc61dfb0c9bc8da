// The anchor bar's pointer handling: resting on it opens the quick-access window, pressing it
// drags it along and across the screen edges. Every entry and exit is reported, for the window
// stays while the pointer is over the bar or inside the window.
import { onBeforeUnmount, ref } from "vue";
import { invoke } from "@/bridge";
import { usePreferences } from "@/stores/preferences";
import { nearestEdge, storedEdge, type Edge } from "./anchorEdge";

export const QUICK_ACCESS_HOVER_MS = 300;
export const MOVE_CURSOR_HOVER_MS = 1000;

export function useAnchorBar() {
  const edge = ref<Edge>("top");
  const dragging = ref(false);
  const moveCursor = ref(false);
  let quickAccessTimer: ReturnType<typeof setTimeout> | undefined;
  let cursorTimer: ReturnType<typeof setTimeout> | undefined;

  async function start(): Promise<void> {
    const root = document.documentElement.style;
    const before = root.getPropertyValue("--anchor-color");
    const prefs = await usePreferences().loadPreferences();
    // A colour the native side sent while the preferences loaded is newer than the stored one.
    if (root.getPropertyValue("--anchor-color") === before) {
      if (prefs.anchor.color) root.setProperty("--anchor-color", prefs.anchor.color);
      else root.removeProperty("--anchor-color");
    }
    edge.value = storedEdge(prefs.anchor.edge);
    try {
      await invoke("update_anchor_window", {
        positionPercent: prefs.anchor.positionPercent,
        edge: prefs.anchor.edge,
      });
    } catch (error) {
      console.error("Failed to update anchor on startup:", error);
    }
  }

  function cancelTimers(): void {
    clearTimeout(quickAccessTimer);
    clearTimeout(cursorTimer);
  }

  async function report(hovered: boolean): Promise<void> {
    try {
      await invoke("anchor_bar_hover", { hovered });
    } catch (error) {
      console.error("Failed to report the pointer on the anchor:", error);
    }
  }

  function onEnter(): void {
    void report(true);
    if (dragging.value) return;
    cancelTimers();
    cursorTimer = setTimeout(() => (moveCursor.value = true), MOVE_CURSOR_HOVER_MS);
    quickAccessTimer = setTimeout(() => {
      if (!dragging.value) void showQuickAccess();
    }, QUICK_ACCESS_HOVER_MS);
  }

  async function showQuickAccess(): Promise<void> {
    try {
      await invoke("show_quick_access_window_command");
    } catch (error) {
      console.error("Failed to show quick access:", error);
    }
  }

  function onLeave(): void {
    void report(false);
    cancelTimers();
    moveCursor.value = false;
  }

  function place(event: MouseEvent) {
    return nearestEdge(event.screenX, event.screenY, window.screen.width, window.screen.height);
  }

  async function follow(event: MouseEvent): Promise<void> {
    try {
      await invoke("update_anchor_window", place(event));
    } catch (error) {
      console.error("Failed to update anchor position:", error);
    }
  }

  function onMove(event: MouseEvent): void {
    if (dragging.value) void follow(event);
  }

  function onRelease(event: MouseEvent): void {
    if (!dragging.value) return;
    edge.value = place(event).edge;
    stopDragging();
  }

  function stopDragging(): void {
    dragging.value = false;
    window.removeEventListener("mousemove", onMove);
    window.removeEventListener("mouseup", onRelease);
  }

  function onPress(event: MouseEvent): void {
    cancelTimers();
    dragging.value = true;
    window.addEventListener("mousemove", onMove);
    window.addEventListener("mouseup", onRelease);
    event.preventDefault();
  }

  onBeforeUnmount(() => {
    cancelTimers();
    stopDragging();
  });

  return { edge, dragging, moveCursor, start, onEnter, onLeave, onPress };
}
