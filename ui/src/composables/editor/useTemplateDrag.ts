// Dragging in the template panel: reordering inside the list and handing a template to the canvas.
import { ref } from "vue";
import type { PageTemplate } from "@/stores/factories";

export type DropSide = "before" | "after";

/** The place the dragged template moves to when dropped on the given side of another one. */
export function reorderTarget(dragged: number, over: number, side: DropSide): number {
  let target = side === "after" ? over + 1 : over;
  if (dragged < target) target -= 1;
  return target;
}

export interface TemplateDragHooks {
  reorder(from: number, to: number): Promise<void>;
  dragStart(template: PageTemplate): void;
  dragEnd(): void;
  /** The pointer left the panel with a template: the panel steps aside for the canvas. */
  leavePanel(): void;
}

export function useTemplateDrag(hooks: TemplateDragHooks) {
  const draggedIndex = ref<number | null>(null);
  const overIndex = ref<number | null>(null);
  const side = ref<DropSide>("after");
  const dragging = ref(false);

  function clear(): void {
    draggedIndex.value = null;
    overIndex.value = null;
    side.value = "after";
    dragging.value = false;
  }

  function onDragStart(event: DragEvent, template: PageTemplate, index: number): void {
    event.stopPropagation();
    draggedIndex.value = index;
    dragging.value = true;
    const data = event.dataTransfer;
    if (data) {
      data.setData("application/json", JSON.stringify(template));
      data.setData("text/plain", template.name);
      data.setData("template-index", String(index));
      data.effectAllowed = "copyMove";
    }
    hooks.dragStart(template);
  }

  /** Only a drag from this panel may drop on the list; anything else (a file) is refused. Also the
   * answer to dragenter: WebKit answers the motion that enters an item with the dragenter alone,
   * and a drop right after it counts only when that dragenter was accepted. */
  function onDragOver(event: DragEvent, index: number): void {
    if (!dragging.value) return;
    event.preventDefault();
    event.stopPropagation();
    if (event.dataTransfer) event.dataTransfer.dropEffect = "move";
    overIndex.value = index;
    const box = (event.currentTarget as Element).getBoundingClientRect();
    side.value = event.clientY < box.top + box.height / 2 ? "before" : "after";
  }

  function onDrop(event: DragEvent, index: number): void {
    event.preventDefault();
    event.stopPropagation();
    const from = draggedIndex.value;
    if (dragging.value && from !== null && from !== index) {
      // The store keeps the moved list even when the order cannot be saved; nothing to report.
      void hooks.reorder(from, reorderTarget(from, index, side.value)).catch(() => {});
    }
    clear();
  }

  function onDragLeave(event: DragEvent): void {
    if (event.target === event.currentTarget) overIndex.value = null;
  }

  function onDragEnd(): void {
    clear();
    hooks.dragEnd();
  }

  function onOverlayDragOver(event: DragEvent): void {
    if (!dragging.value) return;
    event.preventDefault();
    hooks.leavePanel();
  }

  function onOverlayDragLeave(): void {
    if (dragging.value) hooks.leavePanel();
  }

  return {
    draggedIndex,
    overIndex,
    side,
    dragging,
    onDragStart,
    onDragOver,
    onDrop,
    onDragLeave,
    onDragEnd,
    onOverlayDragOver,
    onOverlayDragLeave,
  };
}
