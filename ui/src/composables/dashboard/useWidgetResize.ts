// A resize changes the widget in memory at every pointer move and saves it once at the end.
import { ref, type Ref } from "vue";
import type { WorkspacesStore } from "@/stores/workspaces";
import type { Widget } from "@/types/records";

export interface WidgetResize {
  isResizingWidget: Ref<boolean>;
  resizedWidgetId: Ref<string | null>;
  handleWidgetResizeStart(): void;
  updateWidgetSize(id: string, size: { width: number; height: number }): Promise<void>;
  clearResizeState(): Promise<void>;
}

export function useWidgetResize(
  store: Pick<WorkspacesStore, "activeWorkspace" | "updateWidget">,
): WidgetResize {
  const isResizingWidget = ref(false);
  const resizedWidgetId = ref<string | null>(null);
  const find = (id: string) => store.activeWorkspace.value?.widgets.find((w) => w.id === id);

  async function save(widget: Widget): Promise<void> {
    try {
      await store.updateWidget(widget);
    } catch (error) {
      console.error("Failed to update widget size:", error);
    }
  }

  async function updateWidgetSize(id: string, size: { width: number; height: number }) {
    const widget = find(id);
    if (!widget) return;
    widget.appearance = { ...widget.appearance, width: size.width, height: size.height };
    if (isResizingWidget.value) resizedWidgetId.value = id;
    else await save(widget);
  }

  async function clearResizeState(): Promise<void> {
    const id = resizedWidgetId.value;
    resizedWidgetId.value = null;
    if (!isResizingWidget.value) return;
    isResizingWidget.value = false;
    const widget = id ? find(id) : undefined;
    if (widget) await save(widget);
  }

  return {
    isResizingWidget,
    resizedWidgetId,
    handleWidgetResizeStart: () => void (isResizingWidget.value = true),
    updateWidgetSize,
    clearResizeState,
  };
}
