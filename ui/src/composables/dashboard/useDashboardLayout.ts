// The canvas's layout controls over the active workspace: zoom, grid lines, and whole-layout
// changes, each shown at once and saved right after the frame that shows it. Layout changes are
// never undoable.
import { computed, ref, type ComputedRef, type Ref } from "vue";
import type { PageWorkspace } from "@/stores/factories";
import type { WorkspacesStore } from "@/stores/workspaces";
import type { DashboardLayout } from "@/types/records";
import {
  defaultLayout,
  gridSizeOf,
  wheelZoom,
  zoomOf,
  zoomedIn,
  zoomedOut,
} from "./canvasGeometry";

export const SHOW_GRID_KEY = "showGrid";
/** A hidden page draws no frame; its changes are saved after this long all the same. */
export const SAVE_WITHOUT_FRAME_MS = 100;

/** Resolves in the task after the page's next frame (its drawing done), or after a while when no
 * frame comes. */
export function afterNextFrame(): Promise<void> {
  return new Promise((resolve) => {
    const timer = setTimeout(resolve, SAVE_WITHOUT_FRAME_MS);
    requestAnimationFrame(() =>
      setTimeout(() => {
        clearTimeout(timer);
        resolve();
      }),
    );
  });
}

export interface DashboardLayoutControls {
  layout: ComputedRef<DashboardLayout>;
  showGrid: Ref<boolean>;
  updateLayout(layout: DashboardLayout): Promise<void>;
  zoomIn(): Promise<void>;
  zoomOut(): Promise<void>;
  zoomReset(): Promise<void>;
  toggleGrid(): void;
  handleWheel(event: WheelEvent): void;
}

function readShowGrid(): boolean {
  try {
    return localStorage.getItem(SHOW_GRID_KEY) === "true";
  } catch {
    return false;
  }
}

export function useDashboardLayout(
  store: Pick<WorkspacesStore, "activeWorkspace" | "saveWorkspace">,
): DashboardLayoutControls {
  const showGrid = ref(readShowGrid());
  const layout = computed(() => store.activeWorkspace.value?.layout ?? defaultLayout());

  // The saves waiting for the next frame, by workspace, each with the record to write.
  const waiting = new Map<string, { workspace: PageWorkspace; saved: Promise<void> }>();

  // The save writes out the whole workspace: made in the task of a zoom step, it delayed the
  // drawing of that step. It is made right after the frame that shows the change instead, once
  // for all the changes that frame shows.
  function saveAfterFrame(workspace: PageWorkspace): Promise<void> {
    const entry = waiting.get(workspace.id);
    if (entry) {
      entry.workspace = workspace;
      return entry.saved;
    }
    const saved = afterNextFrame().then(() => {
      const { workspace: latest } = waiting.get(workspace.id)!;
      waiting.delete(workspace.id);
      return store.saveWorkspace(latest);
    });
    waiting.set(workspace.id, { workspace, saved });
    return saved;
  }

  async function updateLayout(next: DashboardLayout): Promise<void> {
    const workspace = store.activeWorkspace.value;
    if (!workspace) return;
    workspace.layout = { ...next };
    try {
      await saveAfterFrame(workspace);
    } catch (error) {
      console.error("Failed to update layout:", error);
    }
  }

  const setZoom = (zoom: number) => updateLayout({ ...layout.value, zoom });

  function handleWheel(event: WheelEvent): void {
    if (!event.ctrlKey) return;
    event.preventDefault();
    void setZoom(wheelZoom(zoomOf(layout.value), event.deltaY));
  }

  function toggleGrid(): void {
    showGrid.value = !showGrid.value;
    try {
      localStorage.setItem(SHOW_GRID_KEY, String(showGrid.value));
    } catch {
      // Browser storage unavailable: the choice lasts for this page only.
    }
  }

  return {
    layout,
    showGrid,
    updateLayout,
    zoomIn: () => setZoom(zoomedIn(zoomOf(layout.value))),
    zoomOut: () => setZoom(zoomedOut(zoomOf(layout.value))),
    zoomReset: () => setZoom(1),
    toggleGrid,
    handleWheel,
  };
}

/** The inline style of the canvas element: grid lines in screen pixels and the edit-mode frame. */
export function canvasStyle(
  layout: DashboardLayout,
  showGrid: boolean,
  configMode: boolean,
): Record<string, string> {
  const g = gridSizeOf(layout);
  const lines = (angle: number) =>
    `repeating-linear-gradient(${angle}deg, transparent 0px, transparent ${g - 1}px, ` +
    `var(--border-light) ${g - 1}px, var(--border-light) ${g}px)`;
  return {
    backgroundImage: showGrid && layout.type === "grid" ? `${lines(0)}, ${lines(90)}` : "none",
    borderWidth: configMode ? "1px" : "0",
    borderStyle: configMode ? "solid" : "none",
    borderColor: configMode ? "var(--warning)" : "transparent",
  };
}
