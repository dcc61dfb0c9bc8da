// The canvas's undo and redo over the active workspace: applying a snapshot adds back what it
// lists and the workspace lacks, gives every listed widget its recorded geometry, and deletes
// what the entry added or deleted that the snapshot does not list.
import { watch, type ComputedRef } from "vue";
import type { WorkspacesStore } from "@/stores/workspaces";
import type { Widget } from "@/types/records";
import { cloneRecord } from "./clone";
import {
  captureState,
  geometryOf,
  sameGeometry,
  useUndoRedo,
  withGeometry,
  type GeometrySnapshot,
  type UndoEntry,
  type UndoExtras,
  type UndoRedo,
} from "./useUndoRedo";

type HistoryStore = Pick<
  WorkspacesStore,
  | "activeWorkspace"
  | "activeWorkspaceId"
  | "configMode"
  | "addWidget"
  | "updateWidget"
  | "deleteWidget"
>;

export interface DashboardHistory {
  canUndo: ComputedRef<boolean>;
  canRedo: ComputedRef<boolean>;
  performUndo(): Promise<void>;
  performRedo(): Promise<void>;
  trackableOperation<T>(description: string, operation: () => Promise<T> | T): Promise<T>;
  recordChange(
    description: string,
    before: GeometrySnapshot,
    after: GeometrySnapshot,
    extras?: UndoExtras,
  ): void;
  /** The active workspace's geometry, or null without one. */
  captureCurrentState(): GeometrySnapshot | null;
  /** True when changes are recorded now: edit mode with an active workspace. */
  isRecording(): boolean;
  clearHistory(): void;
}

export function useDashboardHistory(
  store: HistoryStore,
  history: UndoRedo = useUndoRedo(),
): DashboardHistory {
  const widgets = (): Widget[] => store.activeWorkspace.value?.widgets ?? [];
  const find = (id: string) => widgets().find((w) => w.id === id);

  watch(store.activeWorkspaceId, () => history.clearHistory());

  async function apply(snapshot: GeometrySnapshot, entry: UndoEntry): Promise<void> {
    if (!store.activeWorkspace.value) return;
    const listed = new Set(snapshot.widgets.map((g) => g.id));
    try {
      for (const widget of [...(entry.deletedWidgets ?? []), ...(entry.addedWidgets ?? [])]) {
        // A copy, so the entry stays as it was recorded when the store completes the widget.
        if (listed.has(widget.id) && !find(widget.id)) await store.addWidget(cloneRecord(widget));
      }
      for (const geometry of snapshot.widgets) {
        const widget = find(geometry.id);
        if (widget && !sameGeometry(geometryOf(widget), geometry)) {
          await store.updateWidget(withGeometry(widget, geometry));
        }
      }
      const named = [
        ...(entry.addedWidgetIds ?? []),
        ...(entry.deletedWidgets ?? []).map((w) => w.id),
      ];
      for (const id of new Set(named)) {
        if (!listed.has(id) && find(id)) await store.deleteWidget(id);
      }
    } catch (error) {
      console.error("Failed to apply edit history:", error);
    }
  }

  const isRecording = () => store.configMode.value && store.activeWorkspace.value !== null;

  function captureCurrentState(): GeometrySnapshot | null {
    const workspace = store.activeWorkspace.value;
    return workspace ? captureState(workspace) : null;
  }

  async function trackableOperation<T>(
    description: string,
    operation: () => Promise<T> | T,
  ): Promise<T> {
    const before = isRecording() ? captureCurrentState() : null;
    const result = await operation();
    const after = before ? captureCurrentState() : null;
    if (before && after) history.recordChange(description, before, after);
    return result;
  }

  return {
    canUndo: history.canUndo,
    canRedo: history.canRedo,
    performUndo: async () => {
      if (store.configMode.value) await history.undo(apply);
    },
    performRedo: async () => {
      if (store.configMode.value) await history.redo(apply);
    },
    trackableOperation,
    recordChange: history.recordChange,
    captureCurrentState,
    isRecording,
    clearHistory: history.clearHistory,
  };
}
