// What the quick-access list does for the user: run a widget, open or quit the program, and take
// a widget off the list through its context menu.
import { nextTick, reactive } from "vue";
import { emit, invoke } from "@/bridge";
import { useHistory, type HistoryStore } from "@/stores/history";
import type { PreferencesStore } from "@/stores/preferences";
import type { WorkspacesStore } from "@/stores/workspaces";
import type { WidgetExecution } from "@/composables/execution/useWidgetExecution";
import { workspaceHolding } from "./quickAccessList";

export const MENU_SIZE = { width: 200, height: 50 };

export interface QuickAccessMenu {
  shown: boolean;
  x: number;
  y: number;
  widgetId: string | null;
}

/** The menu's corner: inside the window on the right and bottom, then at least 10 from the top left. */
export function menuPosition(
  pointer: { x: number; y: number },
  view: { width: number; height: number },
): { x: number; y: number } {
  let { x, y } = pointer;
  if (x + MENU_SIZE.width > view.width) x = view.width - 210;
  if (y + MENU_SIZE.height > view.height) y = view.height - 60;
  return { x: Math.max(10, x), y: Math.max(10, y) };
}

export interface QuickAccessActionsOptions {
  workspaces: WorkspacesStore;
  preferences: PreferencesStore;
  /** The page's own history; its last runs are stored before the program quits. */
  history?: Pick<HistoryStore, "flushHistory">;
  execution: WidgetExecution;
  close(): Promise<void>;
  sizeWindow(): Promise<void>;
}

export function useQuickAccessActions(o: QuickAccessActionsOptions) {
  const menu = reactive<QuickAccessMenu>({ shown: false, x: 0, y: 0, widgetId: null });
  const flushHistory = () => (o.history ?? useHistory()).flushHistory();

  async function runWidget(widgetId: string): Promise<void> {
    try {
      await o.execution.executeWidget(widgetId);
    } catch (error) {
      console.error("Failed to execute widget:", error);
    }
    // The list closes after each run: the run is stored now, not a second later.
    flushHistory();
    await o.close();
  }

  async function openApp(): Promise<void> {
    await o.close();
    try {
      await invoke("open_main_window");
    } catch (error) {
      console.error("Failed to open main window:", error);
    }
  }

  async function quitApp(): Promise<void> {
    await o.preferences.flushPendingSaves();
    flushHistory();
    await o.close();
    try {
      await invoke("quit_app");
    } catch (error) {
      console.error("Failed to quit app:", error);
    }
  }

  function openMenu(event: MouseEvent, widgetId: string): void {
    event.preventDefault();
    // The menu mounts before the event reaches the document, where it would count as outside.
    event.stopPropagation();
    const at = menuPosition(
      { x: event.clientX, y: event.clientY },
      { width: window.innerWidth, height: window.innerHeight },
    );
    Object.assign(menu, { shown: true, ...at, widgetId });
  }

  function closeMenu(): void {
    menu.shown = false;
    menu.widgetId = null;
  }

  async function removeFromQuickAccess(widgetId: string): Promise<void> {
    try {
      const workspace = workspaceHolding(o.workspaces.workspaces.value, widgetId);
      const widget = workspace?.widgets.find((w) => w.id === widgetId);
      if (workspace && widget) {
        widget.quickAccess = false;
        await o.workspaces.saveWorkspace(workspace);
      }
      const order = o.preferences.preferences.value.quickAccessOrder ?? [];
      void o.preferences.updatePreference(
        "quickAccessOrder",
        order.filter((id) => id !== widgetId),
      );
      await Promise.all([o.workspaces.loadWorkspaces(), o.preferences.loadPreferences()]);
      await emit("workspace-updated");
      await nextTick();
      await o.sizeWindow();
    } catch (error) {
      console.error("Failed to remove from quick access:", error);
    }
    closeMenu();
  }

  return { menu, runWidget, openApp, quitApp, openMenu, closeMenu, removeFromQuickAccess };
}
