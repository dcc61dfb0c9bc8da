// The canvas's named operations: mode switch, add request, delete, and the recorded edits
// (duplicate, paste, stacking, moves and resizes) that undo and redo step through.
import type { Ref } from "vue";
import { errorText } from "@/bridge";
import type { WorkspacesStore } from "@/stores/workspaces";
import type { Widget } from "@/types/records";
import { clientToCanvas, zoomOf, type CanvasView, type Point } from "./canvasGeometry";
import { cloneRecord } from "./clone";
import type { MonitoringScheduler, WidgetExecution } from "./services";
import type { DashboardHistory } from "./useDashboardHistory";
import type { GroupDrag } from "./useGroupDrag";
import { movedCount, sizeChanged, type GeometrySnapshot } from "./useUndoRedo";
import type { Notify, WidgetClipboard } from "./useWidgetClipboard";
import type { WidgetResize } from "./useWidgetResize";
import type { ZOrder } from "./zOrder";

type OperationsStore = Pick<
  WorkspacesStore,
  "activeWorkspace" | "configMode" | "toggleConfigMode" | "deleteWidget"
>;

export interface CanvasOperationsInput {
  store: OperationsStore;
  history: DashboardHistory;
  clipboard: WidgetClipboard;
  zOrder: ZOrder;
  groupDrag: GroupDrag;
  resize: WidgetResize;
  selectedWidgetId: Ref<string | null>;
  lastContextMenuPosition: Ref<Point | null>;
  canvasView(): CanvasView | null;
  openNewWidgetEditor(): void;
  showAlert(message: string): Promise<void>;
  notify?: Notify;
  monitoring?: MonitoringScheduler;
  execution?: WidgetExecution;
}

const STACKING = {
  bringToFront: "Bring to front",
  sendToBack: "Send to back",
  bringForward: "Bring forward",
  sendBackward: "Send backward",
} as const;

export function useCanvasOperations(input: CanvasOperationsInput) {
  const { store, history, clipboard, selectedWidgetId } = input;
  const widgets = (): Widget[] => store.activeWorkspace.value?.widgets ?? [];
  let dragBefore: GeometrySnapshot | null = null;
  let resizeBefore: GeometrySnapshot | null = null;

  function toggleConfigMode(): void {
    store.toggleConfigMode();
    const editing = store.configMode.value;
    if (!editing) {
      selectedWidgetId.value = null;
      for (const widget of widgets()) widget.selected = false;
    }
    input.notify?.({
      type: "info",
      title: editing ? "Edit Mode" : "Run Mode",
      message: editing
        ? "You can now edit and configure widgets"
        : "Widgets are locked - click to execute",
      duration: 3000,
    });
  }

  /** The toolbar, the canvas menu, the empty state and N: edit mode first, silently. */
  function requestAddWidget(): void {
    if (!store.activeWorkspace.value) return;
    if (!store.configMode.value) store.toggleConfigMode();
    input.openNewWidgetEditor();
  }

  async function deleteWidget(id: string): Promise<void> {
    const widget = widgets().find((w) => w.id === id);
    const scheduled = input.monitoring?.isMonitoring(id) ?? false;
    if (scheduled) void input.monitoring!.stopMonitoring(id);
    try {
      if (history.isRecording() && widget) {
        const before = history.captureCurrentState()!;
        const copy = cloneRecord(widget);
        // Stopping stores it switched off; undo must not bring back a widget that claims to run.
        if (scheduled) copy.monitoringEnabled = false;
        await store.deleteWidget(id);
        history.recordChange("Delete widget", before, history.captureCurrentState()!, {
          deletedWidgets: [copy],
        });
      } else {
        await store.deleteWidget(id);
      }
      if (selectedWidgetId.value === id) selectedWidgetId.value = null;
    } catch (error) {
      console.error("Failed to delete widget:", error);
      await input.showAlert("Failed to delete widget: " + errorText(error));
    }
  }

  /** A copy made by `create` is recorded with the list's last widget, the copy, as added. */
  async function recordCopy(description: string, create: () => Promise<Widget | null>) {
    const before = history.isRecording() ? history.captureCurrentState() : null;
    try {
      const copy = await create();
      const last = widgets().at(-1);
      if (!copy || !before || !last) return;
      history.recordChange(description, before, history.captureCurrentState()!, {
        addedWidgetIds: [last.id],
        addedWidgets: [cloneRecord(last)],
      });
    } catch {
      // Logged and, for a paste, notified by the clipboard.
    }
  }

  function menuPointInCanvas(): Point {
    const client = input.lastContextMenuPosition.value;
    const view = input.canvasView();
    if (!client || !view) return { x: 0, y: 0 };
    return clientToCanvas(client, view, zoomOf(store.activeWorkspace.value?.layout));
  }

  function stacking(op: keyof typeof STACKING): (id: string) => Promise<void> {
    return (id) => history.trackableOperation(STACKING[op], () => input.zOrder[op](id));
  }

  function onDragStart(id: string): void {
    dragBefore = history.isRecording() ? history.captureCurrentState() : null;
    input.groupDrag.beginGroupDrag(id);
  }

  async function onDragEnd(): Promise<void> {
    await input.groupDrag.clearGroupDragPositions();
    const before = dragBefore;
    dragBefore = null;
    const after = before && history.isRecording() ? history.captureCurrentState() : null;
    if (!before || !after) return;
    const moved = movedCount(before, after);
    if (moved > 0)
      history.recordChange(moved === 1 ? "Move widget" : `Move ${moved} widgets`, before, after);
  }

  function onResizeStart(): void {
    resizeBefore = history.isRecording() ? history.captureCurrentState() : null;
    input.resize.handleWidgetResizeStart();
  }

  async function onResizeEnd(): Promise<void> {
    await input.resize.clearResizeState();
    const before = resizeBefore;
    resizeBefore = null;
    const after = before && history.isRecording() ? history.captureCurrentState() : null;
    if (before && after && sizeChanged(before, after))
      history.recordChange("Resize widget", before, after);
  }

  async function executeWidget(id: string): Promise<void> {
    await input.execution?.executeWidget(id, input.monitoring?.toggleMonitoring);
  }

  return {
    toggleConfigMode,
    requestAddWidget,
    deleteWidget,
    duplicateWidget: (id: string) =>
      recordCopy("Duplicate widget", () => clipboard.duplicateWidget(id)),
    pasteWidget: () => recordCopy("Paste widget", () => clipboard.pasteWidget()),
    pasteAtMenuPoint: () =>
      recordCopy("Paste widget", () => {
        const at = menuPointInCanvas();
        return clipboard.pasteWidgetAtPosition(at.x, at.y);
      }),
    copySelected(): void {
      if (selectedWidgetId.value) clipboard.copyWidget(selectedWidgetId.value);
    },
    bringToFront: stacking("bringToFront"),
    sendToBack: stacking("sendToBack"),
    bringForward: stacking("bringForward"),
    sendBackward: stacking("sendBackward"),
    onDragStart,
    onDragEnd,
    onResizeStart,
    onResizeEnd,
    executeWidget,
    executeWidgetInTerminal: async (id: string) => {
      await input.execution?.executeWidgetInTerminal(id);
    },
  };
}

export type CanvasOperations = ReturnType<typeof useCanvasOperations>;
