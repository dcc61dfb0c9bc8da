// A real workspaces store over the fake bridge, loaded with the given workspaces; every save is
// recorded as the native side would receive it.
import { createPreferencesStore, type PreferencesStore } from "@/stores/preferences";
import { createWorkspacesStore, type WorkspacesStore } from "@/stores/workspaces";
import type { DashboardLayout, Widget, Workspace } from "@/types/records";
import { installFakeBridge, type FakeBridge } from "./fakeBridge";
import { preferencesFile } from "./preferencesFile";

export function testWidget(id: string, over: Partial<Widget> = {}): Widget {
  return {
    id,
    name: `name of ${id}`,
    appearance: { color: "white", backgroundColor: "black", width: 100, height: 50 },
    action: { type: "none" },
    position: { x: 0, y: 0 },
    zIndex: 100,
    ...over,
  };
}

export function testWorkspace(
  id: string,
  widgets: Widget[] = [],
  layout: Partial<DashboardLayout> = {},
): Workspace {
  return {
    id,
    name: `workspace ${id}`,
    widgets,
    layout: { type: "grid", gridSize: 20, snapToGrid: true, zoom: 1, ...layout },
    monitoringDisabled: null,
    createdAt: "2025-01-01T00:00:00.000Z",
    updatedAt: "2025-01-01T00:00:00.000Z",
  };
}

export interface LoadedStore {
  fake: FakeBridge;
  store: WorkspacesStore;
  preferences: PreferencesStore;
  /** The workspaces the page sent to `save_workspace`, oldest first. */
  saved(): Workspace[];
  /** The last saved copy of one widget. */
  lastSavedWidget(id: string): Widget | undefined;
}

/** Loads the workspaces (unless told not to); the first becomes active unless `activeId` names another. */
export async function loadedStore(
  files: Workspace[],
  activeId?: string,
  load = true,
): Promise<LoadedStore> {
  localStorage.clear();
  if (activeId) localStorage.setItem("activeWorkspaceId", activeId);
  const fake = installFakeBridge();
  fake
    .on("load_workspaces", () => files)
    .on("save_workspace", () => null)
    .on("delete_workspace", () => null);
  preferencesFile(fake);
  const preferences = createPreferencesStore();
  const store = createWorkspacesStore(preferences);
  if (load) await store.loadWorkspaces();
  const saved = () => fake.callsOf("save_workspace").map((args) => args.workspace as Workspace);
  return {
    fake,
    store,
    preferences,
    saved,
    lastSavedWidget(id) {
      const all = saved();
      for (let i = all.length - 1; i >= 0; i--) {
        const widget = all[i].widgets.find((w) => w.id === id);
        if (widget) return widget;
      }
      return undefined;
    },
  };
}
