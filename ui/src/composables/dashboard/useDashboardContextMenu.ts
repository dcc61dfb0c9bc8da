// The canvas's two pop-up menus (edit mode only): one for a widget, one for the empty canvas.
import { computed, markRaw, reactive, ref, type ComputedRef, type Ref } from "vue";
import {
  ChevronDown,
  ChevronUp,
  ChevronsDown,
  ChevronsUp,
  Copy,
  FileText,
  Pencil,
  Play,
  Plus,
  Trash2,
} from "lucide-vue-next";
import { menuSeparator, type ContextMenuItem } from "@/composables/shared/contextMenuItem";
import type { Point } from "./canvasGeometry";

export interface WidgetMenuActions {
  edit(id: string): void;
  copy(id: string): void;
  duplicate(id: string): void;
  execute(id: string): void;
  bringToFront(id: string): void;
  bringForward(id: string): void;
  sendBackward(id: string): void;
  sendToBack(id: string): void;
  remove(id: string): void;
}

export interface CanvasMenuActions {
  /** Paste the held widget at the menu point. */
  paste(): void;
  addWidget(): void;
}

export interface ContextMenuState {
  show: boolean;
  x: number;
  y: number;
  widgetId: string | null;
}

export interface DashboardContextMenu {
  contextMenu: ContextMenuState;
  /** The client point of the last canvas right-click; a widget from the editor goes there. */
  lastContextMenuPosition: Ref<Point | null>;
  showContextMenu(event: MouseEvent, widgetId: string): void;
  showDashboardContextMenu(event: MouseEvent): void;
  closeContextMenu(): void;
  widgetContextMenuItems: ComputedRef<ContextMenuItem[]>;
  dashboardContextMenuItems: ComputedRef<ContextMenuItem[]>;
}

const icon = markRaw;

export function useDashboardContextMenu(
  configMode: Ref<boolean>,
  widgetActions: WidgetMenuActions,
  canvasActions: CanvasMenuActions,
  hasClipboard: () => boolean,
): DashboardContextMenu {
  const contextMenu = reactive<ContextMenuState>({ show: false, x: 0, y: 0, widgetId: null });
  const lastContextMenuPosition = ref<Point | null>(null);

  function open(event: MouseEvent, widgetId: string | null): void {
    event.preventDefault();
    event.stopPropagation();
    Object.assign(contextMenu, { show: true, x: event.clientX, y: event.clientY, widgetId });
  }

  function closeContextMenu(): void {
    contextMenu.show = false;
    contextMenu.widgetId = null;
  }

  function showDashboardContextMenu(event: MouseEvent): void {
    if (!configMode.value) return;
    lastContextMenuPosition.value = { x: event.clientX, y: event.clientY };
    open(event, null);
  }

  function onWidget(act: (id: string) => void): () => void {
    return () => {
      const id = contextMenu.widgetId;
      closeContextMenu();
      if (id) act(id);
    };
  }

  function onCanvas(act: () => void): () => void {
    return () => {
      closeContextMenu();
      act();
    };
  }

  const widgetContextMenuItems = computed<ContextMenuItem[]>(() => [
    { label: "Edit", icon: icon(Pencil), action: onWidget(widgetActions.edit) },
    { label: "Copy", icon: icon(FileText), action: onWidget(widgetActions.copy) },
    { label: "Duplicate", icon: icon(Copy), action: onWidget(widgetActions.duplicate) },
    { label: "Execute", icon: icon(Play), action: onWidget(widgetActions.execute) },
    menuSeparator(),
    {
      label: "Bring to Front",
      icon: icon(ChevronsUp),
      action: onWidget(widgetActions.bringToFront),
    },
    { label: "Bring Forward", icon: icon(ChevronUp), action: onWidget(widgetActions.bringForward) },
    {
      label: "Send Backward",
      icon: icon(ChevronDown),
      action: onWidget(widgetActions.sendBackward),
    },
    { label: "Send to Back", icon: icon(ChevronsDown), action: onWidget(widgetActions.sendToBack) },
    menuSeparator(),
    { label: "Delete", icon: icon(Trash2), danger: true, action: onWidget(widgetActions.remove) },
  ]);

  const dashboardContextMenuItems = computed<ContextMenuItem[]>(() => [
    {
      label: "Paste",
      icon: icon(Copy),
      disabled: !hasClipboard(),
      action: onCanvas(canvasActions.paste),
    },
    menuSeparator(),
    { label: "Add Widget", icon: icon(Plus), action: onCanvas(canvasActions.addWidget) },
  ]);

  return {
    contextMenu,
    lastContextMenuPosition,
    showContextMenu: open,
    showDashboardContextMenu,
    closeContextMenu,
    widgetContextMenuItems,
    dashboardContextMenuItems,
  };
}
