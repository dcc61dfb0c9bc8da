// Dropping a tab on another: tabs show only visible workspaces, but the move is made in the full
// list, hidden workspaces counted.

export type DropSide = "before" | "after";

/** Left of the tab's middle drops before it, anything else after. */
export function dropSide(clientX: number, rect: { left: number; width: number }): DropSide {
  return clientX < rect.left + rect.width / 2 ? "before" : "after";
}

/** The `from` and `to` places in the full list, or null for a drop on the dragged tab itself. */
export function reorderPlaces(
  list: readonly { id: string }[],
  draggedId: string,
  targetId: string,
  side: DropSide,
): { from: number; to: number } | null {
  if (draggedId === targetId) return null;
  const from = list.findIndex((w) => w.id === draggedId);
  let to = list.findIndex((w) => w.id === targetId);
  if (from < 0 || to < 0) return null;
  if (side === "after") to += 1;
  if (from < to) to -= 1;
  return { from, to };
}
