// The tab strip's operations: choosing, reordering, renaming, duplicating, exporting, deleting,
// adding, importing and hiding workspaces, and pausing a workspace's periodic runs. The store
// saves the workspaces and the order lists; failures are shown as alerts.
import { computed, markRaw, reactive, ref } from "vue";
import { Copy, Pencil, Trash2, Upload } from "lucide-vue-next";
import { errorText } from "@/bridge";
import { menuSeparator, type ContextMenuItem } from "@/composables/shared/contextMenuItem";
import type { Notify } from "@/composables/frame/notify";
import type { Dialog } from "@/composables/frame/useDialog";
import type { PageWorkspace } from "@/stores/factories";
import type { WorkspacesStore } from "@/stores/workspaces";
import { downloadText } from "./download";
import { isMonitorable } from "./monitorable";
import type { RuntimeLookup } from "./services";
import { dropSide, reorderPlaces, type DropSide } from "./tabReorder";
import { MONITORING_TOGGLED_EVENT, type MonitoringToggle } from "./useMonitoringStart";

export interface TabsInput {
  store: WorkspacesStore;
  dialog: Pick<Dialog, "showAlert" | "showConfirm" | "showPrompt">;
  runtime?: RuntimeLookup;
  notify?: Notify;
}

export function useWorkspaceTabs({ store, dialog, runtime, notify }: TabsInput) {
  const visibleWorkspaces = computed(() => store.workspaces.value.filter((w) => !w.hidden));
  const hiddenWorkspaces = computed(() => store.workspaces.value.filter((w) => w.hidden));
  const drag = reactive<{ dragged: string | null; target: string | null; side: DropSide }>({
    dragged: null,
    target: null,
    side: "before",
  });
  const tabMenu = reactive({ show: false, x: 0, y: 0, workspaceId: null as string | null });
  const hiddenMenuOpen = ref(false);

  /** Runs a user's request; a failure is shown as "<what failed>: <why>". */
  async function attempt(failure: string, run: () => unknown): Promise<void> {
    try {
      await run();
    } catch (error) {
      await dialog.showAlert(`${failure}: ${errorText(error)}`);
    }
  }

  function onDragStart(event: DragEvent, workspace: PageWorkspace, place: number): void {
    drag.dragged = workspace.id;
    if (event.dataTransfer) {
      event.dataTransfer.effectAllowed = "move";
      event.dataTransfer.setData("text/plain", String(place));
    }
  }

  /** Also the answer to dragenter: WebKit answers the motion that enters an element with the
   * dragenter alone, and a drop right after it counts only when that dragenter was accepted. */
  function onDragOver(event: DragEvent, workspace: PageWorkspace): void {
    event.preventDefault();
    if (event.dataTransfer) event.dataTransfer.dropEffect = "move";
    drag.target = workspace.id;
    const element = event.currentTarget;
    if (element instanceof Element)
      drag.side = dropSide(event.clientX, element.getBoundingClientRect());
  }

  function clearDrag(): void {
    Object.assign(drag, { dragged: null, target: null, side: "before" });
  }

  function onDrop(event: DragEvent, workspace: PageWorkspace): void {
    event.preventDefault();
    const places =
      drag.dragged && reorderPlaces(store.workspaces.value, drag.dragged, workspace.id, drag.side);
    if (places) store.reorderWorkspaces(places.from, places.to);
    clearDrag();
  }

  function tabClasses(workspace: PageWorkspace): Record<string, boolean> {
    const target = drag.target === workspace.id && drag.dragged !== null;
    return {
      active: workspace.id === store.activeWorkspaceId.value,
      "drag-over-before": target && drag.side === "before",
      "drag-over-after": target && drag.side === "after",
      dragging: drag.dragged === workspace.id,
    };
  }

  function openTabMenu(event: MouseEvent, workspace: PageWorkspace): void {
    event.preventDefault();
    event.stopPropagation();
    Object.assign(tabMenu, {
      show: true,
      x: event.clientX,
      y: event.clientY,
      workspaceId: workspace.id,
    });
  }

  function closeTabMenu(): void {
    tabMenu.show = false;
    tabMenu.workspaceId = null;
  }

  const menuWorkspace = () => store.workspaces.value.find((w) => w.id === tabMenu.workspaceId);

  async function renameWorkspace(workspace: PageWorkspace): Promise<void> {
    const name = (await dialog.showPrompt("Enter new workspace name:", workspace.name))?.trim();
    if (name)
      await attempt("Failed to rename workspace", () => store.renameWorkspace(workspace.id, name));
  }

  function exportWorkspace(workspace: PageWorkspace): Promise<void> {
    return attempt("Failed to export workspace", async () => {
      const path = await downloadText(
        store.exportWorkspace(workspace.id),
        `workspace-${workspace.id}.json`,
        "application/json",
      );
      notify?.({
        type: "success",
        title: "Workspace Exported",
        message: `Saved to ${path}`,
        duration: 4000,
      });
    });
  }

  async function deleteWorkspace(workspace: PageWorkspace): Promise<void> {
    if (store.workspaces.value.length <= 1) {
      await dialog.showAlert("Cannot delete the last workspace");
      return;
    }
    if (await dialog.showConfirm(`Are you sure you want to delete "${workspace.name}"?`)) {
      await attempt("Failed to delete workspace", () => store.deleteWorkspace(workspace.id));
    }
  }

  function onMenu(act: (workspace: PageWorkspace) => Promise<unknown>): () => void {
    return () => {
      const workspace = menuWorkspace();
      closeTabMenu();
      if (workspace) void act(workspace);
    };
  }

  const tabMenuItems = computed<ContextMenuItem[]>(() => [
    { label: "Rename", icon: markRaw(Pencil), action: onMenu(renameWorkspace) },
    {
      label: "Duplicate",
      icon: markRaw(Copy),
      action: onMenu((w) =>
        attempt("Failed to duplicate workspace", () => store.duplicateWorkspace(w.id)),
      ),
    },
    { label: "Export", icon: markRaw(Upload), action: onMenu(exportWorkspace) },
    menuSeparator(),
    { label: "Delete", icon: markRaw(Trash2), danger: true, action: onMenu(deleteWorkspace) },
  ]);

  async function addWorkspace(): Promise<void> {
    const answer = await dialog.showPrompt(
      "Enter workspace name:",
      `Workspace ${store.workspaces.value.length + 1}`,
    );
    const name = answer?.trim();
    if (name) await attempt("Failed to create workspace", () => store.createWorkspace(name));
  }

  /** The text of a file the user chose; no file does nothing. */
  async function importFile(file: File | null | undefined): Promise<void> {
    if (!file) return;
    await attempt("Failed to import workspace", async () =>
      store.importWorkspace(await file.text()),
    );
  }

  async function hideWorkspace(workspace: PageWorkspace): Promise<void> {
    if (workspace.id === store.activeWorkspaceId.value) {
      const next = visibleWorkspaces.value.find((w) => w.id !== workspace.id);
      if (next) store.setActiveWorkspace(next.id);
    }
    await attempt("Failed to toggle workspace visibility", () =>
      store.toggleWorkspaceVisibility(workspace.id),
    );
  }

  async function showHiddenWorkspace(workspace: PageWorkspace): Promise<void> {
    await hideWorkspace(workspace);
    store.setActiveWorkspace(workspace.id);
    hiddenMenuOpen.value = false;
  }

  function showsMonitoringSwitch(workspace: PageWorkspace): boolean {
    return (
      !store.configMode.value &&
      workspace.id === store.activeWorkspaceId.value &&
      workspace.widgets.some(isMonitorable)
    );
  }

  function monitoringClass(workspace: PageWorkspace): string | null {
    if (workspace.monitoringDisabled) return "monitoring-disabled";
    const scheduled = workspace.widgets.some(
      (w) => isMonitorable(w) && runtime?.(w.id)?.isMonitoring,
    );
    return scheduled ? "monitoring-active" : null;
  }

  /** Whether the tab shows its monitoring switch pulsing. */
  function switchPulses(workspace: PageWorkspace): boolean {
    return showsMonitoringSwitch(workspace) && monitoringClass(workspace) === "monitoring-active";
  }

  async function toggleMonitoring(workspace: PageWorkspace): Promise<void> {
    workspace.monitoringDisabled = !(workspace.monitoringDisabled ?? false);
    try {
      await store.saveWorkspace(workspace);
    } catch (error) {
      // The switch shows the flipped state; the schedules stay as they are.
      await dialog.showAlert("Failed to update monitoring state: " + errorText(error));
      return;
    }
    const detail: MonitoringToggle = {
      workspaceId: workspace.id,
      enabled: !workspace.monitoringDisabled,
    };
    window.dispatchEvent(new CustomEvent(MONITORING_TOGGLED_EVENT, { detail }));
  }

  return {
    visibleWorkspaces,
    hiddenWorkspaces,
    drag,
    tabMenu,
    tabMenuItems,
    hiddenMenuOpen,
    selectWorkspace: (workspace: PageWorkspace) => store.setActiveWorkspace(workspace.id),
    onDragStart,
    onDragOver,
    onDrop,
    onDragEnd: clearDrag,
    tabClasses,
    openTabMenu,
    closeTabMenu,
    addWorkspace,
    importFile,
    hideWorkspace,
    showHiddenWorkspace,
    showsMonitoringSwitch,
    monitoringClass,
    switchPulses,
    toggleMonitoring,
  };
}
