// The page's history of canvas edits: widget geometry (position, size, stacking value) and which
// widgets were added or deleted. Sizes and stacking values are kept exactly as stored, absent
// ones as absent, so stepping back never gives a widget a size or layer it did not have.
import { computed, ref, shallowRef, type ComputedRef, type Ref } from "vue";
import { newId } from "@/stores/ids";
import type { Widget } from "@/types/records";
import { cloneRecord } from "./clone";
import type { Point } from "./canvasGeometry";

export const MAX_HISTORY = 50;

export interface WidgetGeometry {
  id: string;
  position: Point;
  zIndex: number | null;
  appearance: { width: number | null; height: number | null };
}

export interface GeometrySnapshot {
  widgets: WidgetGeometry[];
}

export interface UndoExtras {
  deletedWidgets?: Widget[];
  addedWidgetIds?: string[];
  addedWidgets?: Widget[];
}

export interface UndoEntry extends UndoExtras {
  id: string;
  timestamp: Date;
  description: string;
  beforeState: GeometrySnapshot;
  afterState: GeometrySnapshot;
}

export type ApplySnapshot = (snapshot: GeometrySnapshot, entry: UndoEntry) => Promise<void>;

export function captureState(workspace: { widgets: readonly Widget[] }): GeometrySnapshot {
  return {
    widgets: workspace.widgets.map((w) => ({
      id: w.id,
      position: { x: w.position.x, y: w.position.y },
      zIndex: w.zIndex ?? null,
      appearance: { width: w.appearance.width ?? null, height: w.appearance.height ?? null },
    })),
  };
}

export function geometryOf(widget: Widget): WidgetGeometry {
  return captureState({ widgets: [widget] }).widgets[0];
}

export function sameGeometry(a: WidgetGeometry, b: WidgetGeometry): boolean {
  return (
    a.position.x === b.position.x &&
    a.position.y === b.position.y &&
    a.zIndex === b.zIndex &&
    a.appearance.width === b.appearance.width &&
    a.appearance.height === b.appearance.height
  );
}

/** How many widgets of `after` stand elsewhere than in `before`. */
export function movedCount(before: GeometrySnapshot, after: GeometrySnapshot): number {
  const start = new Map(before.widgets.map((g) => [g.id, g.position]));
  return after.widgets.filter((g) => {
    const was = start.get(g.id);
    return was !== undefined && (was.x !== g.position.x || was.y !== g.position.y);
  }).length;
}

export function sizeChanged(before: GeometrySnapshot, after: GeometrySnapshot): boolean {
  const start = new Map(before.widgets.map((g) => [g.id, g.appearance]));
  return after.widgets.some((g) => {
    const was = start.get(g.id);
    return (
      was !== undefined && (was.width !== g.appearance.width || was.height !== g.appearance.height)
    );
  });
}

/** A copy of the widget carrying the snapshot's geometry; absent members are removed. */
export function withGeometry(widget: Widget, geometry: WidgetGeometry): Widget {
  const next: Widget = {
    ...widget,
    position: { x: geometry.position.x, y: geometry.position.y },
    appearance: { ...widget.appearance },
  };
  if (geometry.zIndex === null) delete next.zIndex;
  else next.zIndex = geometry.zIndex;
  const { width, height } = geometry.appearance;
  if (width === null) delete next.appearance.width;
  else next.appearance.width = width;
  if (height === null) delete next.appearance.height;
  else next.appearance.height = height;
  return next;
}

export interface UndoRedo {
  historyStack: Readonly<Ref<readonly UndoEntry[]>>;
  currentIndex: Readonly<Ref<number>>;
  canUndo: ComputedRef<boolean>;
  canRedo: ComputedRef<boolean>;
  recordChange(
    description: string,
    before: GeometrySnapshot,
    after: GeometrySnapshot,
    extras?: UndoExtras,
  ): void;
  undo(apply: ApplySnapshot): Promise<void>;
  redo(apply: ApplySnapshot): Promise<void>;
  clearHistory(): void;
}

export function createUndoRedo(): UndoRedo {
  const historyStack = shallowRef<UndoEntry[]>([]);
  const currentIndex = ref(-1);
  const canUndo = computed(() => currentIndex.value >= 0);
  const canRedo = computed(() => currentIndex.value < historyStack.value.length - 1);

  function recordChange(
    description: string,
    before: GeometrySnapshot,
    after: GeometrySnapshot,
    extras: UndoExtras = {},
  ): void {
    const entry: UndoEntry = {
      id: newId(),
      timestamp: new Date(),
      description,
      beforeState: cloneRecord(before),
      afterState: cloneRecord(after),
    };
    if (extras.deletedWidgets) entry.deletedWidgets = cloneRecord(extras.deletedWidgets);
    if (extras.addedWidgetIds) entry.addedWidgetIds = [...extras.addedWidgetIds];
    if (extras.addedWidgets) entry.addedWidgets = cloneRecord(extras.addedWidgets);
    // Undone changes beyond the current one are dropped: a new edit ends the redo path.
    const stack = [...historyStack.value.slice(0, currentIndex.value + 1), entry];
    let index = stack.length - 1;
    if (stack.length > MAX_HISTORY) {
      stack.shift();
      index -= 1;
    }
    historyStack.value = stack;
    currentIndex.value = index;
  }

  // The index moves before the snapshot is applied, so a second request that arrives while the
  // first is being applied works on the next entry.
  async function undo(apply: ApplySnapshot): Promise<void> {
    if (!canUndo.value) return;
    const entry = historyStack.value[currentIndex.value];
    currentIndex.value -= 1;
    await apply(entry.beforeState, entry);
  }

  async function redo(apply: ApplySnapshot): Promise<void> {
    if (!canRedo.value) return;
    currentIndex.value += 1;
    const entry = historyStack.value[currentIndex.value];
    await apply(entry.afterState, entry);
  }

  function clearHistory(): void {
    historyStack.value = [];
    currentIndex.value = -1;
  }

  return { historyStack, currentIndex, canUndo, canRedo, recordChange, undo, redo, clearHistory };
}

let pageHistory: UndoRedo | undefined;

/** The one edit history of this page. */
export function useUndoRedo(): UndoRedo {
  return (pageHistory ??= createUndoRedo());
}
