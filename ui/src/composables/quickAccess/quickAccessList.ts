// The widgets marked for quick access across every workspace, in the user's chosen order, and the
// one-line description each shows under its name.
import { computed, toValue, type ComputedRef, type MaybeRefOrGetter } from "vue";
import type { Widget, WidgetAction } from "@/types/records";

/** What the list needs of a workspace. */
export interface WidgetHolder {
  id: string;
  name: string;
  widgets: Widget[];
}

/** Workspace order, then widget order; only widgets marked for quick access with a real action. */
export function listedWidgets(workspaces: readonly WidgetHolder[]): Widget[] {
  return workspaces.flatMap((ws) =>
    ws.widgets.filter((w) => w.quickAccess === true && !!w.action && w.action.type !== "none"),
  );
}

/** The widgets named in `order` first, in that order (unknown ids skipped), then the others. */
export function orderedWidgets(widgets: readonly Widget[], order: readonly string[]): Widget[] {
  if (order.length === 0) return [...widgets];
  const byId = new Map(widgets.map((w) => [w.id, w]));
  const first: Widget[] = [];
  for (const id of order) {
    const widget = byId.get(id);
    if (!widget) continue;
    first.push(widget);
    byId.delete(id);
  }
  return [...first, ...widgets.filter((w) => byId.has(w.id))];
}

export function getActionDescription(action: WidgetAction | null | undefined): string {
  switch (action?.type) {
    case "command":
      return `Command: ${action.command}`;
    case "monitor":
      return `Monitor: ${action.url}`;
    case "file":
      return `File: ${action.path}`;
    case "browser":
      return `Browser: ${action.url}`;
    default:
      return "No action";
  }
}

/** The workspace that holds the widget, or null. */
export function workspaceHolding<W extends WidgetHolder>(
  workspaces: readonly W[],
  widgetId: string,
): W | null {
  return workspaces.find((ws) => ws.widgets.some((w) => w.id === widgetId)) ?? null;
}

export function useQuickAccessList(
  workspaces: MaybeRefOrGetter<readonly WidgetHolder[]>,
  order: MaybeRefOrGetter<readonly string[] | null | undefined>,
): {
  quickAccessWidgets: ComputedRef<Widget[]>;
  getActionDescription: typeof getActionDescription;
} {
  const quickAccessWidgets = computed(() =>
    orderedWidgets(listedWidgets(toValue(workspaces)), toValue(order) ?? []),
  );
  return { quickAccessWidgets, getActionDescription };
}
