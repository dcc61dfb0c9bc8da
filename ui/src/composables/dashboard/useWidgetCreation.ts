// New widgets on the canvas: saved from the editor, picked in the template panel or dropped from
// it. Each is added on top, becomes the current widget and, in edit mode, can be undone.
import { ref, type Ref } from "vue";
import { errorText } from "@/bridge";
import { widgetFromTemplate, type PageTemplate } from "@/stores/factories";
import type { WorkspacesStore } from "@/stores/workspaces";
import type { Widget } from "@/types/records";
import type { CanvasView, Point } from "./canvasGeometry";
import { cloneRecord } from "./clone";
import { dropPlacement, editorPlacement, templatePlacement } from "./placement";
import type { DashboardHistory } from "./useDashboardHistory";
import type { Notify } from "./useWidgetClipboard";

export interface WidgetCreationInput {
  store: Pick<WorkspacesStore, "activeWorkspace" | "addWidget" | "updateWidget">;
  history: Pick<DashboardHistory, "isRecording" | "captureCurrentState" | "recordChange">;
  selectedWidgetId: Ref<string | null>;
  /** The client point of the last canvas right-click; used once, then cleared. */
  lastContextMenuPosition: Ref<Point | null>;
  canvasView(): CanvasView | null;
  showAlert(message: string): Promise<void>;
  notify?: Notify;
  closeTemplatePanel(): void;
}

export function useWidgetCreation(input: WidgetCreationInput) {
  const { store, history, selectedWidgetId, notify } = input;
  const draggedTemplate = ref<PageTemplate | null>(null) as Ref<PageTemplate | null>;

  const workspace = () => store.activeWorkspace.value;

  /** Adds on top and selects it alone; records the addition when edit mode was on at `before`. */
  async function addRecorded(
    widget: Widget,
    description: string,
    before = history.captureCurrentState(),
  ) {
    const recording = history.isRecording() ? before : null;
    await store.addWidget(widget);
    for (const other of workspace()?.widgets ?? []) other.selected = false;
    selectedWidgetId.value = widget.id;
    const after = recording ? history.captureCurrentState() : null;
    if (recording && after) {
      history.recordChange(description, recording, after, {
        addedWidgetIds: [widget.id],
        addedWidgets: [cloneRecord(widget)],
      });
    }
  }

  async function saveFromEditor(widget: Widget): Promise<void> {
    try {
      const current = workspace();
      if (current?.widgets.some((w) => w.id === widget.id)) {
        await store.updateWidget(widget);
        return;
      }
      const position = editorPlacement(
        {
          layout: current?.layout,
          view: input.canvasView(),
          count: current?.widgets.length ?? 0,
          size: widget.appearance,
        },
        input.lastContextMenuPosition.value,
      );
      input.lastContextMenuPosition.value = null;
      await addRecorded({ ...widget, position }, "Add widget");
    } catch (error) {
      console.error("Failed to save widget:", error);
      await input.showAlert("Failed to save widget: " + errorText(error));
    }
  }

  function created(widget: Widget): void {
    notify?.({
      type: "success",
      title: "Widget Created",
      message: `"${widget.name ?? ""}" created from template`,
      duration: 2000,
    });
  }

  function creationFailed(log: string, error: unknown): void {
    console.error(log, error);
    notify?.({
      type: "error",
      title: "Creation Failed",
      message: errorText(error),
      duration: 3000,
    });
  }

  async function addFromTemplate(template: PageTemplate): Promise<void> {
    try {
      const current = workspace();
      const widget = widgetFromTemplate(template);
      widget.position = templatePlacement({
        layout: current?.layout,
        view: input.canvasView(),
        count: current?.widgets.length ?? 0,
        size: widget.appearance,
      });
      await addRecorded(widget, "Add widget from template");
      created(widget);
    } catch (error) {
      creationFailed("Failed to create widget from template:", error);
    }
    input.closeTemplatePanel();
  }

  /** Also the answer to dragenter: WebKit answers the motion that enters an element with the
   * dragenter alone, and a drop right after it counts only when that dragenter was accepted. */
  function onDragOver(event: DragEvent): void {
    const types = Array.from(event.dataTransfer?.types ?? []);
    if (!types.includes("application/json") && !draggedTemplate.value) return;
    event.preventDefault();
    event.stopPropagation();
    if (event.dataTransfer) event.dataTransfer.dropEffect = "copy";
    input.closeTemplatePanel();
  }

  async function onDrop(event: DragEvent): Promise<void> {
    event.preventDefault();
    event.stopPropagation();
    const template = draggedTemplate.value;
    const view = input.canvasView();
    const current = workspace();
    draggedTemplate.value = null;
    if (!template || !current || !view) return;
    const before = history.captureCurrentState();
    try {
      const widget = widgetFromTemplate(template);
      widget.position = dropPlacement(current.layout, view, { x: event.clientX, y: event.clientY });
      await addRecorded(widget, "Add widget from template", before);
      created(widget);
    } catch (error) {
      creationFailed("Failed to create widget from template:", error);
    }
  }

  return {
    draggedTemplate,
    saveFromEditor,
    addFromTemplate,
    onTemplateDragStart: (template: PageTemplate) => void (draggedTemplate.value = template),
    onTemplateDragEnd: () => void (draggedTemplate.value = null),
    onDragOver,
    onDrop,
  };
}
