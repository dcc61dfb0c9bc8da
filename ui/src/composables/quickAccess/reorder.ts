// Edit-mode reordering of the quick-access list: where a dragged item lands and which drop line
// shows while the pointer is over an item.

export type DropPosition = "before" | "after";

export interface DragState {
  dragged: number | null;
  over: number | null;
  position: DropPosition;
}

/** The index the dragged item `from` takes once removed from the list and put back at `onto`. */
export function dropIndex(from: number, onto: number, position: DropPosition): number {
  if (position === "after") return from < onto ? onto : onto + 1;
  return from < onto ? onto - 1 : onto;
}

/** A copy of the list with the item moved, or null when nothing moves. */
export function moveItem<T>(
  list: readonly T[],
  from: number,
  onto: number,
  position: DropPosition,
): T[] | null {
  if (from === onto || from < 0 || from >= list.length) return null;
  const copy = [...list];
  const [item] = copy.splice(from, 1);
  copy.splice(dropIndex(from, onto, position), 0, item);
  return copy;
}

/** Above the pointer's half of an item: "before"; otherwise "after". */
export function positionIn(clientY: number, rect: { top: number; height: number }): DropPosition {
  return clientY < rect.top + rect.height / 2 ? "before" : "after";
}

/** The drop lines of item `index`: below it, and (only for the first item) above it. */
export function dropLines(index: number, drag: DragState): { above: boolean; below: boolean } {
  if (drag.dragged === null || index === drag.dragged) return { above: false, below: false };
  const below =
    (drag.over === index && drag.position === "after") ||
    (drag.over === index + 1 && drag.position === "before");
  const above = index === 0 && drag.over === 0 && drag.position === "before";
  return { above, below };
}
