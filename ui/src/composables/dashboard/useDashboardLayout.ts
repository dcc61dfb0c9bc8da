// The canvas's layout controls over the active workspace: zoom, grid lines, and whole-layout
// changes, each saved at once. Layout changes are never undoable.
import { computed, ref, type ComputedRef, type Ref } from "vue";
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

  async function updateLayout(next: DashboardLayout): Promise<void> {
    const workspace = store.activeWorkspace.value;
    if (!workspace) return;
    workspace.layout = { ...next };
    try {
      await store.saveWorkspace(workspace);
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
