// Stacking order of the active workspace's widgets. A widget without a stored value stacks at 100.
import type { WorkspacesStore } from "@/stores/workspaces";
import type { Widget } from "@/types/records";

export const DEFAULT_STACK = 100;

const stackOf = (widget: Widget) => widget.zIndex ?? DEFAULT_STACK;

/** One above the highest, and never below 101, so even the top widget goes one higher. */
export function frontValue(widgets: readonly Widget[]): number {
  return Math.max(DEFAULT_STACK, ...widgets.map(stackOf)) + 1;
}

/** One below the lowest, and never below 1, so two widgets may then share 1. */
export function backValue(widgets: readonly Widget[]): number {
  return Math.max(1, Math.min(DEFAULT_STACK, ...widgets.map(stackOf)) - 1);
}

/** The widget to swap with one step up (or down): the nearest strictly beyond, first in list order. */
export function stepPartner(
  widgets: readonly Widget[],
  id: string,
  direction: "up" | "down",
): Widget | null {
  const self = widgets.find((w) => w.id === id);
  if (!self) return null;
  const own = stackOf(self);
  let partner: Widget | null = null;
  for (const other of widgets) {
    if (other.id === id) continue;
    const value = stackOf(other);
    const beyond = direction === "up" ? value > own : value < own;
    if (!beyond) continue;
    const nearer =
      partner === null ||
      (direction === "up" ? value < stackOf(partner) : value > stackOf(partner));
    if (nearer) partner = other;
  }
  return partner;
}

export interface ZOrder {
  bringToFront(id: string): Promise<void>;
  sendToBack(id: string): Promise<void>;
  bringForward(id: string): Promise<void>;
  sendBackward(id: string): Promise<void>;
}

export function useZOrder(
  store: Pick<WorkspacesStore, "activeWorkspace" | "updateWidget">,
): ZOrder {
  const widgets = () => store.activeWorkspace.value?.widgets ?? [];
  const find = (id: string) => widgets().find((w) => w.id === id);

  async function save(widget: Widget): Promise<void> {
    try {
      await store.updateWidget(widget);
    } catch (error) {
      console.error("Failed to update widget z-index:", error);
    }
  }

  async function setStack(id: string, value: (all: readonly Widget[]) => number): Promise<void> {
    const widget = find(id);
    if (!widget) return;
    widget.zIndex = value(widgets());
    await save(widget);
  }

  async function swap(id: string, direction: "up" | "down"): Promise<void> {
    const widget = find(id);
    const partner = stepPartner(widgets(), id, direction);
    if (!widget || !partner) return;
    const own = stackOf(widget);
    widget.zIndex = stackOf(partner);
    partner.zIndex = own;
    await save(widget);
    await save(partner);
  }

  return {
    bringToFront: (id) => setStack(id, frontValue),
    sendToBack: (id) => setStack(id, backValue),
    bringForward: (id) => swap(id, "up"),
    sendBackward: (id) => swap(id, "down"),
  };
}
