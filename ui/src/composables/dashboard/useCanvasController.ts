// Everything the dashboard canvas does, wired together over the page's stores: the component
// only draws it and forwards DOM events here.
import { nextTick, reactive, ref, watch, type Ref } from "vue";
import type { PageTemplate } from "@/stores/factories";
import type { PreferencesStore } from "@/stores/preferences";
import type { TemplatesStore } from "@/stores/templates";
import type { WorkspacesStore } from "@/stores/workspaces";
import type { Widget, WidgetAppearance } from "@/types/records";
import { canvasViewOf, clientToContent, snapGridOf, zoomOf, type Point } from "./canvasGeometry";
import type { DashboardServices } from "./services";
import { selectByClick, useSelectionBox } from "./selection";
import { shortcutFor, type ShortcutAction } from "./shortcuts";
import { useCanvasOperations } from "./useCanvasOperations";
import { useDashboardContextMenu } from "./useDashboardContextMenu";
import { useDashboardHistory } from "./useDashboardHistory";
import { useDashboardLayout } from "./useDashboardLayout";
import { useEditorState } from "./useEditorState";
import { useGroupDrag } from "./useGroupDrag";
import { useMonitoringStart } from "./useMonitoringStart";
import { useUndoRedo, type UndoRedo } from "./useUndoRedo";
import { useWidgetClipboard, type Notify } from "./useWidgetClipboard";
import { useWidgetCreation } from "./useWidgetCreation";
import { useWidgetResize } from "./useWidgetResize";
import { widgetShifter } from "./widgetShifter";
import { useZOrder } from "./zOrder";

export interface CanvasControllerInput {
  store: WorkspacesStore;
  templates: Pick<TemplatesStore, "saveTemplate">;
  preferences: Pick<PreferencesStore, "preferences">;
  canvasElement: Ref<HTMLElement | null>;
  showAlert(message: string): Promise<void>;
  notify?: Notify;
  services?: DashboardServices;
  history?: UndoRedo;
}

export function useCanvasController(input: CanvasControllerInput) {
  const { store, notify, services = {} } = input;
  const selectedWidgetId = ref<string | null>(null);
  const panels = reactive({ history: false, templates: false, themes: false });
  const loaded = ref(false);

  const widgets = (): Widget[] => store.activeWorkspace.value?.widgets ?? [];
  const find = (id: string | null) => (id ? widgets().find((w) => w.id === id) : undefined);
  const canvasView = () =>
    input.canvasElement.value ? canvasViewOf(input.canvasElement.value) : null;

  const layoutControls = useDashboardLayout(store);
  const zoom = () => zoomOf(layoutControls.layout.value);
  const history = useDashboardHistory(store, input.history ?? useUndoRedo());
  const groupDrag = useGroupDrag({
    store,
    snapGrid: () => snapGridOf(layoutControls.layout.value),
    drawShifts: widgetShifter(() => input.canvasElement.value),
  });
  const resize = useWidgetResize(store);
  const zOrder = useZOrder(store);
  const clipboard = useWidgetClipboard({ store, selectedWidgetId, notify });
  const band = useSelectionBox(widgets, zoom);
  const editor = useEditorState(input.templates, notify);

  // The menu's actions are the operations below; they are bound once both exist.
  const menuActions = {
    edit: (id: string) => {
      const widget = find(id);
      if (widget) editor.editWidget(widget);
    },
    copy: (id: string) => clipboard.copyWidget(id),
    duplicate: (id: string) => void operations.duplicateWidget(id),
    execute: (id: string) => void operations.executeWidget(id),
    bringToFront: (id: string) => void operations.bringToFront(id),
    bringForward: (id: string) => void operations.bringForward(id),
    sendBackward: (id: string) => void operations.sendBackward(id),
    sendToBack: (id: string) => void operations.sendToBack(id),
    remove: (id: string) => void operations.deleteWidget(id),
  };
  const menu = useDashboardContextMenu(
    store.configMode,
    menuActions,
    {
      paste: () => void operations.pasteAtMenuPoint(),
      addWidget: () => operations.requestAddWidget(),
    },
    () => clipboard.copiedWidget.value !== null,
  );

  const creation = useWidgetCreation({
    store,
    history,
    selectedWidgetId,
    lastContextMenuPosition: menu.lastContextMenuPosition,
    canvasView,
    showAlert: input.showAlert,
    notify,
    closeTemplatePanel: () => void (panels.templates = false),
  });

  const operations = useCanvasOperations({
    store,
    history,
    clipboard,
    zOrder,
    groupDrag,
    resize,
    selectedWidgetId,
    lastContextMenuPosition: menu.lastContextMenuPosition,
    canvasView,
    openNewWidgetEditor: editor.newWidget,
    showAlert: input.showAlert,
    notify,
    monitoring: services.monitoring,
    execution: services.execution,
  });

  const monitoringStart = services.monitoring
    ? useMonitoringStart({
        store,
        autoStartMonitors: () => input.preferences.preferences.value.autoStartMonitors,
        scheduler: services.monitoring,
        addInfoLog: services.addInfoLog,
        notify,
      })
    : null;

  // The empty state waits until a load has ended, so it never flashes before the widgets.
  watch(
    store.isLoading,
    (loading, wasLoading) => {
      if (!loading && (wasLoading || store.activeWorkspace.value)) {
        void nextTick(() => (loaded.value = true));
      }
    },
    { immediate: true },
  );

  const keyActions: Record<ShortcutAction, () => unknown> = {
    undo: history.performUndo,
    redo: history.performRedo,
    copy: operations.copySelected,
    paste: () => (clipboard.copiedWidget.value ? operations.pasteWidget() : undefined),
    addWidget: operations.requestAddWidget,
    edit: () => menuActions.edit(selectedWidgetId.value!),
    zoomIn: layoutControls.zoomIn,
    zoomOut: layoutControls.zoomOut,
    zoomReset: layoutControls.zoomReset,
    delete: () => operations.deleteWidget(selectedWidgetId.value!),
  };

  function handleKeydown(event: KeyboardEvent): void {
    const action = shortcutFor(event, {
      blocked: editor.editor.open || panels.history || panels.templates || panels.themes,
      configMode: store.configMode.value,
      hasSelection: selectedWidgetId.value !== null,
    });
    if (action) void keyActions[action]();
  }

  function contentPoint(event: MouseEvent): Point | null {
    const view = canvasView();
    return view ? clientToContent({ x: event.clientX, y: event.clientY }, view) : null;
  }

  function onCanvasMouseDown(event: MouseEvent): void {
    const onCanvas =
      event.target instanceof Element && event.target.classList.contains("dashboard-container");
    if (!onCanvas || event.button !== 0 || !store.configMode.value) return;
    const point = contentPoint(event);
    if (!point) return;
    event.preventDefault();
    band.startSelection(point);
  }

  function onDocumentMouseMove(event: MouseEvent): void {
    if (!band.selectionBox.isSelecting) return;
    const point = contentPoint(event);
    if (point) band.updateSelection(point);
  }

  function onDocumentMouseUp(): void {
    if (band.selectionBox.isSelecting) band.endSelection();
  }

  function onCanvasClick(event: MouseEvent): void {
    if (event.target === input.canvasElement.value) selectedWidgetId.value = null;
  }

  async function updateAppearance(id: string, changes: Partial<WidgetAppearance>): Promise<void> {
    const widget = find(id);
    if (!widget) return;
    try {
      await store.updateWidget({ ...widget, appearance: { ...widget.appearance, ...changes } });
    } catch (error) {
      console.error("Failed to update widget appearance:", error);
    }
  }

  return {
    selectedWidgetId,
    panels,
    loaded,
    layoutControls,
    history,
    groupDrag,
    resize,
    clipboard,
    band,
    editor,
    menu,
    creation,
    operations,
    onMonitoringToggled: monitoringStart?.onMonitoringToggled,
    handleKeydown,
    onCanvasMouseDown,
    onDocumentMouseMove,
    onDocumentMouseUp,
    onCanvasClick,
    selectWidget: (id: string, event: MouseEvent) =>
      selectByClick(widgets(), id, event, selectedWidgetId),
    editWidget: menuActions.edit,
    updateAppearance,
    openHistory: () => void (panels.history = true),
    // The template panel's requests to edit a template, or a new one, close the panel.
    onEditTemplate(template: PageTemplate): void {
      editor.editTemplate(template);
      panels.templates = false;
    },
    onCreateTemplate(): void {
      editor.createTemplate();
      panels.templates = false;
    },
  };
}

export type CanvasController = ReturnType<typeof useCanvasController>;
