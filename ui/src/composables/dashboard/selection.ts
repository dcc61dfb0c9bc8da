// Which widgets are selected: one current widget (`selectedWidgetId`) for the keyboard and the
// editor, and a flag on each widget for the group that moves together.
import { computed, reactive, type ComputedRef, type Ref } from "vue";
import type { Widget } from "@/types/records";
import { DEFAULT_WIDGET_SIZE, type Point } from "./canvasGeometry";

type Modifiers = Pick<MouseEvent, "ctrlKey" | "metaKey">;

/** A press on a widget: Ctrl or Meta flips its flag; pressing a flagged one keeps the group. */
export function selectByClick(
  widgets: readonly Widget[],
  id: string,
  event: Modifiers,
  selectedWidgetId: Ref<string | null>,
): void {
  const widget = widgets.find((w) => w.id === id);
  if (!widget) return;
  if (event.ctrlKey || event.metaKey) {
    widget.selected = !widget.selected;
    return;
  }
  if (widget.selected) return;
  for (const other of widgets) other.selected = false;
  widget.selected = true;
  selectedWidgetId.value = id;
}

export interface SelectionRect {
  left: number;
  top: number;
  width: number;
  height: number;
}

/** Overlap in content pixels; a widget that only touches the band's edge counts as inside. */
export function isWidgetInSelection(widget: Widget, zoom: number, rect: SelectionRect): boolean {
  const left = widget.position.x * zoom;
  const top = widget.position.y * zoom;
  const right = (widget.position.x + (widget.appearance.width ?? DEFAULT_WIDGET_SIZE)) * zoom;
  const bottom = (widget.position.y + (widget.appearance.height ?? DEFAULT_WIDGET_SIZE)) * zoom;
  return !(
    right < rect.left ||
    left > rect.left + rect.width ||
    bottom < rect.top ||
    top > rect.top + rect.height
  );
}

export interface SelectionBox {
  isSelecting: boolean;
  startX: number;
  startY: number;
  currentX: number;
  currentY: number;
}

export interface SelectionBand {
  selectionBox: SelectionBox;
  selectionRect: ComputedRef<SelectionRect | null>;
  /** Starts at a point in the canvas's content pixels and clears every flag. */
  startSelection(point: Point): void;
  updateSelection(point: Point): void;
  endSelection(): void;
}

export function useSelectionBox(
  widgets: () => readonly Widget[],
  zoom: () => number,
): SelectionBand {
  const selectionBox = reactive<SelectionBox>({
    isSelecting: false,
    startX: 0,
    startY: 0,
    currentX: 0,
    currentY: 0,
  });
  const selectionRect = computed<SelectionRect | null>(() => {
    if (!selectionBox.isSelecting) return null;
    const { startX, startY, currentX, currentY } = selectionBox;
    return {
      left: Math.min(startX, currentX),
      top: Math.min(startY, currentY),
      width: Math.abs(currentX - startX),
      height: Math.abs(currentY - startY),
    };
  });

  function startSelection(point: Point): void {
    Object.assign(selectionBox, {
      isSelecting: true,
      startX: point.x,
      startY: point.y,
      currentX: point.x,
      currentY: point.y,
    });
    for (const widget of widgets()) widget.selected = false;
  }

  function updateSelection(point: Point): void {
    if (!selectionBox.isSelecting) return;
    selectionBox.currentX = point.x;
    selectionBox.currentY = point.y;
    const rect = selectionRect.value!;
    for (const widget of widgets()) widget.selected = isWidgetInSelection(widget, zoom(), rect);
  }

  function endSelection(): void {
    selectionBox.isSelecting = false;
  }

  return { selectionBox, selectionRect, startSelection, updateSelection, endSelection };
}
