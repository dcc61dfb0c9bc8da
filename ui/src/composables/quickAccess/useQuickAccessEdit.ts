// Edit mode of the quick-access list: a frozen copy of the list that the user reorders by drag,
// each drop storing the new order.
import { computed, reactive, ref, type ComputedRef, type Ref } from "vue";
import type { Widget } from "@/types/records";
import { dropLines, moveItem, positionIn, type DragState } from "./reorder";

export interface QuickAccessEdit {
  editMode: Ref<boolean>;
  drag: DragState;
  /** What the page lists: the edit copy while editing (when it has items), else the live list. */
  shownWidgets: ComputedRef<Widget[]>;
  setEditMode(on: boolean): void;
  toggleEditMode(): void;
  onDragStart(index: number, event: DragEvent): void;
  onDragOver(index: number, event: DragEvent): void;
  onDragLeave(): void;
  onDragEnd(): void;
  onDrop(index: number, event: DragEvent): void;
  linesOf(index: number): { above: boolean; below: boolean };
}

export function useQuickAccessEdit(
  list: Ref<Widget[]> | ComputedRef<Widget[]>,
  storeOrder: (ids: string[]) => void,
): QuickAccessEdit {
  const editMode = ref(false);
  const editList = ref<Widget[]>([]) as Ref<Widget[]>;
  const drag = reactive<DragState>({ dragged: null, over: null, position: "after" });

  const shownWidgets = computed(() =>
    editMode.value && editList.value.length > 0 ? editList.value : list.value,
  );

  function setEditMode(on: boolean): void {
    if (on && !editMode.value) editList.value = [...list.value];
    editMode.value = on;
  }

  function clearDrag(): void {
    drag.dragged = null;
    drag.over = null;
    drag.position = "after";
  }

  function onDragStart(index: number, event: DragEvent): void {
    if (!editMode.value) return;
    drag.dragged = index;
    if (event.dataTransfer) {
      event.dataTransfer.effectAllowed = "move";
      event.dataTransfer.setData("text/plain", shownWidgets.value[index]?.id ?? "");
    }
  }

  function onDragOver(index: number, event: DragEvent): void {
    event.preventDefault();
    if (event.dataTransfer) event.dataTransfer.dropEffect = "move";
    drag.over = index;
    const target = event.currentTarget;
    if (target instanceof Element)
      drag.position = positionIn(event.clientY, target.getBoundingClientRect());
  }

  function onDragLeave(): void {
    drag.over = null;
    drag.position = "after";
  }

  function onDrop(index: number, event: DragEvent): void {
    event.preventDefault();
    const from = drag.dragged;
    if (from === null || from === index) return;
    const moved = moveItem(editList.value, from, index, drag.position);
    if (!moved) return;
    editList.value = moved;
    storeOrder(moved.map((w) => w.id));
  }

  return {
    editMode,
    drag,
    shownWidgets,
    setEditMode,
    toggleEditMode: () => setEditMode(!editMode.value),
    onDragStart,
    onDragOver,
    onDragLeave,
    onDragEnd: clearDrag,
    onDrop,
    linesOf: (index) => dropLines(index, drag),
  };
}
