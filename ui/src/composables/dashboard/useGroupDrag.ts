// Moving one widget or the selected group. The dragged widget reports every pointer move; the
// other members follow at most every 32 ms while the drag runs, and at its end each takes its
// start position plus the dragged widget's real displacement, so the group keeps its shape.
// While the group moves, the others keep their stored positions and are drawn shifted to where
// they would be (`drawShifts`): a follow-up step then touches the drawing of the members alone,
// not the page's state of every widget.
// Past the first 4 units nothing is saved until the mouse is released; then each moved widget
// is saved once.
import { ref, type Ref } from "vue";
import type { WorkspacesStore } from "@/stores/workspaces";
import type { Widget } from "@/types/records";
import { snapIf, type Point } from "./canvasGeometry";
import type { DrawShifts } from "./widgetShifter";

export const GROUP_DRAG_THRESHOLD = 4;
export const GROUP_UPDATE_MS = 32;

export interface GroupDragInput {
  store: Pick<WorkspacesStore, "activeWorkspace" | "updateWidget">;
  /** The grid to snap to, or null. */
  snapGrid(): number | null;
  now?: () => number;
  /** Draws each other member shifted by its offset from its stored place; null: as stored. */
  drawShifts?: DrawShifts;
}

export interface GroupDrag {
  isDraggingWidgets: Ref<boolean>;
  groupDragInitialPositions: Map<string, Point>;
  draggedWidgetIds: Set<string>;
  /** The drag of this widget begins: its start position is the base of the group's end move. */
  beginGroupDrag(id: string): void;
  updateWidgetPosition(id: string, position: Point): Promise<void>;
  handleDragSelected(id: string, delta: { deltaX: number; deltaY: number }): void;
  clearGroupDragPositions(): Promise<void>;
}

export function useGroupDrag({
  store,
  snapGrid,
  now = () => Date.now(),
  drawShifts = () => {},
}: GroupDragInput): GroupDrag {
  const isDraggingWidgets = ref(false);
  const groupDragInitialPositions = new Map<string, Point>();
  const draggedWidgetIds = new Set<string>();
  let lastUpdate = 0;
  let dragged: { id: string; start: Point } | null = null;

  const widgets = (): Widget[] => store.activeWorkspace.value?.widgets ?? [];
  const find = (id: string) => widgets().find((w) => w.id === id);
  const place = (start: Point, dx: number, dy: number): Point => {
    const grid = snapGrid();
    return {
      x: Math.max(0, snapIf(start.x + dx, grid)),
      y: Math.max(0, snapIf(start.y + dy, grid)),
    };
  };

  async function save(widget: Widget): Promise<void> {
    try {
      await store.updateWidget(widget);
    } catch (error) {
      console.error("Failed to update widget position:", error);
    }
  }

  function beginGroupDrag(id: string): void {
    const widget = find(id);
    dragged = widget ? { id, start: { ...widget.position } } : null;
  }

  async function updateWidgetPosition(id: string, position: Point): Promise<void> {
    const widget = find(id);
    if (!widget) return;
    // Most pointer moves of a snapped drag land where the last one did; writing the same place
    // anew would redraw the widget and everything that reads the widgets' places.
    if (widget.position.x !== position.x || widget.position.y !== position.y)
      widget.position = { x: position.x, y: position.y };
    if (isDraggingWidgets.value) draggedWidgetIds.add(id);
    else await save(widget);
  }

  function handleDragSelected(id: string, { deltaX, deltaY }: { deltaX: number; deltaY: number }) {
    const time = now();
    if (time - lastUpdate < GROUP_UPDATE_MS) return;
    lastUpdate = time;
    if (Math.hypot(deltaX, deltaY) < GROUP_DRAG_THRESHOLD) return;
    isDraggingWidgets.value = true;
    const others = widgets().filter((w) => w.selected && w.id !== id);
    if (groupDragInitialPositions.size === 0) {
      for (const widget of others) groupDragInitialPositions.set(widget.id, { ...widget.position });
    }
    const shifts = new Map<string, Point>();
    for (const widget of others) {
      const start = groupDragInitialPositions.get(widget.id);
      if (!start) continue;
      const to = place(start, deltaX, deltaY);
      shifts.set(widget.id, { x: to.x - start.x, y: to.y - start.y });
    }
    drawShifts(shifts);
  }

  async function clearGroupDragPositions(): Promise<void> {
    const wasDragging = isDraggingWidgets.value;
    isDraggingWidgets.value = false;
    if (wasDragging) drawShifts(null);
    const lead = dragged && find(dragged.id);
    if (wasDragging && dragged && lead) {
      // The followers trail by up to one update interval; they end where the lead really went.
      const dx = lead.position.x - dragged.start.x;
      const dy = lead.position.y - dragged.start.y;
      for (const [id, start] of groupDragInitialPositions) {
        const widget = find(id);
        if (widget) widget.position = place(start, dx, dy);
      }
    }
    const ids = wasDragging
      ? new Set([...groupDragInitialPositions.keys(), ...draggedWidgetIds])
      : [];
    groupDragInitialPositions.clear();
    draggedWidgetIds.clear();
    dragged = null;
    for (const id of ids) {
      const widget = find(id);
      if (widget) await save(widget);
    }
  }

  return {
    isDraggingWidgets,
    groupDragInitialPositions,
    draggedWidgetIds,
    beginGroupDrag,
    updateWidgetPosition,
    handleDragSelected,
    clearGroupDragPositions,
  };
}
