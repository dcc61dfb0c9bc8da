// An in-page clipboard of one widget; copies get a new id, " (Copy)" and no quick-access entry.
// The system clipboard is never touched.
import { ref, type Ref } from "vue";
import { errorText } from "@/bridge";
import type { Notify } from "@/composables/frame/provided";
import { newId } from "@/stores/ids";
import type { WorkspacesStore } from "@/stores/workspaces";
import type { Widget } from "@/types/records";
import { gridSizeOf, snapGridOf, snapPoint, type Point } from "./canvasGeometry";
import { cloneRecord } from "./clone";

export const DUPLICATE_OFFSET = 20;
const CONFIRM_MS = 2000;
const FAILURE_MS = 3000;

export type { Notify };

export interface ClipboardInput {
  store: Pick<WorkspacesStore, "activeWorkspace" | "addWidget" | "configMode">;
  selectedWidgetId: Ref<string | null>;
  notify?: Notify;
}

export interface WidgetClipboard {
  copiedWidget: Ref<Widget | null>;
  copyWidget(id: string): void;
  /** Each gives the new copy, or null when it did not act; a failed add rejects. */
  pasteWidget(): Promise<Widget | null>;
  pasteWidgetAtPosition(x: number, y: number): Promise<Widget | null>;
  duplicateWidget(id: string): Promise<Widget | null>;
}

export function useWidgetClipboard({
  store,
  selectedWidgetId,
  notify,
}: ClipboardInput): WidgetClipboard {
  const copiedWidget = ref<Widget | null>(null) as Ref<Widget | null>;
  const widgets = () => store.activeWorkspace.value?.widgets ?? [];
  const canCreate = () => store.configMode.value && store.activeWorkspace.value !== null;

  function copyWidget(id: string): void {
    const widget = widgets().find((w) => w.id === id);
    if (!widget) return;
    // Held as it is now: later edits or its deletion do not change what is pasted.
    copiedWidget.value = cloneRecord(widget);
    notify?.({
      type: "info",
      title: "Widget Copied",
      message: `"${widget.name ?? ""}" copied to clipboard`,
      duration: CONFIRM_MS,
    });
  }

  async function createCopy(source: Widget, position: Point, withNotice: boolean): Promise<Widget> {
    const base = cloneRecord(source);
    const copy: Widget = {
      ...base,
      id: newId(),
      name: `${source.name ?? ""} (Copy)`,
      position: { x: position.x, y: position.y },
      quickAccess: false,
      selected: false,
    };
    for (const widget of widgets()) widget.selected = false;
    try {
      await store.addWidget(copy);
    } catch (error) {
      console.error("Failed to create widget copy:", error);
      if (withNotice) {
        notify?.({
          type: "error",
          title: "Paste Failed",
          message: errorText(error),
          duration: FAILURE_MS,
        });
      }
      throw error;
    }
    selectedWidgetId.value = copy.id;
    if (withNotice) {
      notify?.({
        type: "success",
        title: "Widget Pasted",
        message: `"${copy.name}" created`,
        duration: CONFIRM_MS,
      });
    }
    return copy;
  }

  async function pasteWidget(): Promise<Widget | null> {
    const held = copiedWidget.value;
    if (!held || !canCreate()) return null;
    const offset = gridSizeOf(store.activeWorkspace.value?.layout);
    const at = { x: held.position.x + offset, y: held.position.y + offset };
    return createCopy(held, at, true);
  }

  async function pasteWidgetAtPosition(x: number, y: number): Promise<Widget | null> {
    const held = copiedWidget.value;
    if (!held || !canCreate()) return null;
    const grid = snapGridOf(store.activeWorkspace.value?.layout);
    return createCopy(held, snapPoint({ x, y }, grid), true);
  }

  async function duplicateWidget(id: string): Promise<Widget | null> {
    const source = widgets().find((w) => w.id === id);
    if (!source || !canCreate()) return null;
    const at = { x: source.position.x + DUPLICATE_OFFSET, y: source.position.y + DUPLICATE_OFFSET };
    return createCopy(source, at, false);
  }

  return { copiedWidget, copyWidget, pasteWidget, pasteWidgetAtPosition, duplicateWidget };
}
