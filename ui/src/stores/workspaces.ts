// The page's copy of the workspaces: loaded in the user's tab order, every change saved at once.
import { computed, ref, toRaw, type ComputedRef, type Ref } from "vue";
import { errorText, invoke } from "@/bridge";
import type { Widget, WidgetAction, Workspace } from "@/types/records";
import { createWorkspaceRecord, type PageWorkspace } from "./factories";
import { newId, toStoredTime } from "./ids";
import { sortByOrder } from "./order";
import { usePreferences, type PreferencesStore } from "./preferences";
import { saveInTurn } from "./saveInTurn";

export const ACTIVE_WORKSPACE_KEY = "activeWorkspaceId";
export const DEFAULT_WORKSPACE_NAME = "Default Workspace";

/** The example texts, loaded on demand, in import order. */
const EXAMPLE_LOADERS = import.meta.glob<string>("/src/assets/workspace-examples/*.json", {
  query: "?raw",
  import: "default",
});
export const EXAMPLE_WORKSPACE_PATHS = [
  "/src/assets/workspace-examples/example-workspace-dev.json",
  "/src/assets/workspace-examples/example-workspace-gaming.json",
];

const none = (): WidgetAction => ({ type: "none" });

export interface WorkspacesStore {
  workspaces: Ref<PageWorkspace[]>;
  activeWorkspaceId: Ref<string | null>;
  isLoading: Ref<boolean>;
  error: Ref<string | null>;
  configMode: Ref<boolean>;
  activeWorkspace: ComputedRef<PageWorkspace | null>;
  hasWorkspaces: ComputedRef<boolean>;
  loadWorkspaces(): Promise<void>;
  saveWorkspace(workspace: PageWorkspace): Promise<void>;
  createWorkspace(name: string): Promise<PageWorkspace>;
  deleteWorkspace(id: string): Promise<void>;
  renameWorkspace(id: string, name: string): Promise<void>;
  duplicateWorkspace(id: string): Promise<PageWorkspace>;
  setActiveWorkspace(id: string): void;
  exportWorkspace(id: string): string;
  importWorkspace(text: string): Promise<PageWorkspace>;
  /** Imports the examples whose ids are not in `stored`; a stored one is the user's own now. */
  loadExampleWorkspaces(stored?: ReadonlySet<string>): Promise<void>;
  reorderWorkspaces(from: number, to: number): void;
  toggleConfigMode(): void;
  toggleWorkspaceVisibility(id: string): Promise<void>;
  addWidget(widget: Widget): Promise<void>;
  updateWidget(widget: Widget): Promise<void>;
  deleteWidget(id: string): Promise<void>;
}

function storedActiveId(): string | null {
  try {
    return localStorage.getItem(ACTIVE_WORKSPACE_KEY);
  } catch {
    return null;
  }
}

/** Keeps each id once, at its first place, with the content of its last occurrence. */
function dedupeById(list: Workspace[]): Workspace[] {
  const last = new Map(list.map((w) => [w.id, w]));
  const seen = new Set<string>();
  const result: Workspace[] = [];
  for (const w of list) {
    if (seen.has(w.id)) continue;
    seen.add(w.id);
    result.push(last.get(w.id)!);
  }
  return result;
}

function fromStored(workspace: Workspace, hidden: Set<string>): PageWorkspace {
  return {
    ...workspace,
    createdAt: toStoredTime(workspace.createdAt),
    updatedAt: toStoredTime(workspace.updatedAt),
    hidden: hidden.has(workspace.id),
    widgets: workspace.widgets.map((widget) => ({
      ...widget,
      zIndex: widget.zIndex ?? 100,
      action: widget.action ?? none(),
      selected: false,
    })),
  };
}

function notFound(id: string): Error {
  return new Error(`Workspace ${id} not found`);
}

export function createWorkspacesStore(
  preferencesStore: PreferencesStore = usePreferences(),
): WorkspacesStore {
  const workspaces = ref<PageWorkspace[]>([]) as Ref<PageWorkspace[]>;
  const activeWorkspaceId = ref<string | null>(storedActiveId());
  const isLoading = ref(false);
  const error = ref<string | null>(null);
  const configMode = ref(false);
  const activeWorkspace = computed(
    () => workspaces.value.find((w) => w.id === activeWorkspaceId.value) ?? null,
  );
  const hasWorkspaces = computed(() => workspaces.value.length > 0);

  function fail(prefix: string, log: string, cause: unknown): never {
    const text = errorText(cause);
    error.value = prefix + text;
    console.error(log, cause);
    throw cause instanceof Error ? cause : new Error(text);
  }

  function makeActive(id: string | null): void {
    activeWorkspaceId.value = id;
    try {
      if (id === null) localStorage.removeItem(ACTIVE_WORKSPACE_KEY);
      else localStorage.setItem(ACTIVE_WORKSPACE_KEY, id);
    } catch {
      // Browser storage unavailable: the choice lasts for this page only.
    }
  }

  function saveWorkspaceOrder(): void {
    void preferencesStore.updatePreferences({
      workspacesOrder: workspaces.value.map((w) => w.id),
      workspacesHidden: workspaces.value.filter((w) => w.hidden).map((w) => w.id),
    });
  }

  function find(id: string): PageWorkspace {
    const workspace = workspaces.value.find((w) => w.id === id);
    if (!workspace) throw notFound(id);
    return workspace;
  }

  /** Dates go out in their JSON form; an unreadable stored time goes out as its text. */
  // Written out from the plain object: through the reactive one, every member read of a large
  // workspace is tracked, which made each save of 500 widgets cost tens of milliseconds.
  function send(workspace: PageWorkspace): Promise<null> {
    return invoke("save_workspace", { workspace: toRaw(workspace) as unknown as Workspace });
  }

  async function loadWorkspaces(): Promise<void> {
    if (isLoading.value) return;
    isLoading.value = true;
    error.value = null;
    try {
      const answer = dedupeById(await invoke("load_workspaces"));
      const prefs = preferencesStore.preferences.value;
      const hidden = new Set(prefs.workspacesHidden ?? []);
      const loaded = answer.map((w) => fromStored(w, hidden));
      workspaces.value = sortByOrder(loaded, prefs.workspacesOrder ?? []);
      if (workspaces.value.length === 0) await createWorkspace(DEFAULT_WORKSPACE_NAME);
      if (workspaces.value.length > 0) {
        if (!activeWorkspace.value) makeActive(workspaces.value[0].id);
        configMode.value = (activeWorkspace.value?.widgets.length ?? 0) === 0;
      }
    } catch (cause) {
      error.value = "Failed to load workspaces: " + errorText(cause);
      console.error("Error loading workspaces:", cause);
      if (workspaces.value.length === 0) await createWorkspace(DEFAULT_WORKSPACE_NAME);
    } finally {
      isLoading.value = false;
    }
  }

  const saveInTurns = saveInTurn<PageWorkspace>(async (workspace) => {
    try {
      workspace.updatedAt = new Date();
      await send(workspace);
      const index = workspaces.value.findIndex((w) => w.id === workspace.id);
      // A copy of the plain record: one taken through the reactive one would hold reactive
      // members, and every later save would write them out through the proxies. Only while the
      // list still holds the record saved: saves go in turn, and when an earlier one answers the
      // list may hold a later copy, with changes made since, which the older one would undo.
      if (index >= 0 && toRaw(workspaces.value[index]) === toRaw(workspace))
        workspaces.value[index] = { ...toRaw(workspace) };
    } catch (cause) {
      fail("Failed to save workspace: ", "Error saving workspace:", cause);
    }
  });

  function saveWorkspace(workspace: PageWorkspace): Promise<void> {
    return saveInTurns(workspace.id, workspace);
  }

  async function createWorkspace(name: string): Promise<PageWorkspace> {
    const workspace = createWorkspaceRecord(name);
    try {
      await send(workspace);
    } catch (cause) {
      fail("Failed to create workspace: ", "Error creating workspace:", cause);
    }
    workspaces.value.push(workspace);
    makeActive(workspace.id);
    saveWorkspaceOrder();
    return workspace;
  }

  async function deleteWorkspace(id: string): Promise<void> {
    try {
      await invoke("delete_workspace", { id });
    } catch (cause) {
      fail("Failed to delete workspace: ", "Error deleting workspace:", cause);
    }
    workspaces.value = workspaces.value.filter((w) => w.id !== id);
    if (activeWorkspaceId.value === id) makeActive(workspaces.value[0]?.id ?? null);
    saveWorkspaceOrder();
    if (workspaces.value.length === 0) await createWorkspace(DEFAULT_WORKSPACE_NAME);
  }

  async function renameWorkspace(id: string, name: string): Promise<void> {
    const workspace = find(id);
    workspace.name = name;
    await saveWorkspace(workspace);
  }

  async function duplicateWorkspace(id: string): Promise<PageWorkspace> {
    const source = find(id);
    const now = new Date();
    const copy: PageWorkspace = {
      ...source,
      id: newId(),
      name: `${source.name} (Copy)`,
      createdAt: now,
      updatedAt: now,
      widgets: source.widgets.map((widget) => ({ ...widget, id: newId() })),
    };
    await send(copy);
    workspaces.value.push(copy);
    makeActive(copy.id);
    saveWorkspaceOrder();
    return copy;
  }

  function setActiveWorkspace(id: string): void {
    if (workspaces.value.some((w) => w.id === id)) makeActive(id);
  }

  function exportWorkspace(id: string): string {
    return JSON.stringify(find(id), null, 2);
  }

  async function importWorkspace(text: string): Promise<PageWorkspace> {
    let workspace: PageWorkspace;
    try {
      const parsed = JSON.parse(text) as PageWorkspace;
      const now = new Date();
      workspace = {
        ...parsed,
        id: newId(),
        createdAt: now,
        updatedAt: now,
        // A file from elsewhere must not run its commands on a schedule before the user
        // starts them; the workspace's own switch stays as the file has it.
        widgets: parsed.widgets.map((widget) => ({
          ...widget,
          id: newId(),
          monitoringEnabled: false,
        })),
      };
      await send(workspace);
    } catch (cause) {
      fail("Failed to import workspace: ", "Error importing workspace:", cause);
    }
    workspaces.value.push(workspace);
    makeActive(workspace.id);
    saveWorkspaceOrder();
    return workspace;
  }

  async function importExampleWorkspace(text: string): Promise<PageWorkspace> {
    let workspace: PageWorkspace;
    try {
      const now = new Date();
      workspace = { ...(JSON.parse(text) as PageWorkspace), createdAt: now, updatedAt: now };
      await send(workspace);
    } catch (cause) {
      fail("Failed to import workspace: ", "Error importing workspace:", cause);
    }
    workspaces.value.push(workspace);
    return workspace;
  }

  async function loadExampleWorkspaces(stored: ReadonlySet<string> = new Set()): Promise<void> {
    try {
      let imported = 0;
      for (const path of EXAMPLE_WORKSPACE_PATHS) {
        try {
          const load = EXAMPLE_LOADERS[path];
          if (!load) throw new Error(`missing example ${path}`);
          const text = await load();
          const id = (JSON.parse(text) as { id: string }).id;
          if (stored.has(id)) {
            console.log("Example workspace " + id + " is already stored, kept as it is");
            continue;
          }
          await importExampleWorkspace(text);
          imported++;
          console.log("Loaded example workspace from " + path);
        } catch (cause) {
          console.error("Failed to load example workspace from " + path + ":", cause);
        }
      }
      // With nothing imported the stored tab order stays as the user left it.
      if (imported > 0) saveWorkspaceOrder();
    } catch (cause) {
      console.error("Failed to load example workspaces:", cause);
    }
  }

  function reorderWorkspaces(from: number, to: number): void {
    const count = workspaces.value.length;
    if (from === to || from < 0 || to < 0 || from >= count || to >= count) return;
    const list = [...workspaces.value];
    const [moved] = list.splice(from, 1);
    list.splice(to, 0, moved);
    workspaces.value = list;
    saveWorkspaceOrder();
  }

  function toggleConfigMode(): void {
    configMode.value = !configMode.value;
  }

  async function toggleWorkspaceVisibility(id: string): Promise<void> {
    const workspace = find(id);
    workspace.hidden = !workspace.hidden;
    await saveWorkspace(workspace);
    saveWorkspaceOrder();
  }

  function requireActive(): PageWorkspace {
    const workspace = activeWorkspace.value;
    if (!workspace) throw new Error("No active workspace");
    return workspace;
  }

  async function addWidget(widget: Widget): Promise<void> {
    const workspace = requireActive();
    const highest = workspace.widgets.reduce((max, w) => Math.max(max, w.zIndex ?? 1), 0);
    widget.zIndex = highest + 1;
    workspace.widgets.push(widget);
    await saveWorkspace(workspace);
  }

  async function updateWidget(widget: Widget): Promise<void> {
    const workspace = requireActive();
    if (!widget.action) widget.action = none();
    const index = workspace.widgets.findIndex((w) => w.id === widget.id);
    if (index < 0) return;
    // Deep: callers hand in copies of a stored widget whose members are its reactive ones.
    workspace.widgets[index] = JSON.parse(JSON.stringify(toRaw(widget))) as Widget;
    await saveWorkspace(workspace);
  }

  async function deleteWidget(id: string): Promise<void> {
    const workspace = requireActive();
    const index = workspace.widgets.findIndex((w) => w.id === id);
    if (index < 0) return;
    workspace.widgets.splice(index, 1);
    await saveWorkspace(workspace);
  }

  return {
    workspaces,
    activeWorkspaceId,
    isLoading,
    error,
    configMode,
    activeWorkspace,
    hasWorkspaces,
    loadWorkspaces,
    saveWorkspace,
    createWorkspace,
    deleteWorkspace,
    renameWorkspace,
    duplicateWorkspace,
    setActiveWorkspace,
    exportWorkspace,
    importWorkspace,
    loadExampleWorkspaces,
    reorderWorkspaces,
    toggleConfigMode,
    toggleWorkspaceVisibility,
    addWidget,
    updateWidget,
    deleteWidget,
  };
}

let pageStore: WorkspacesStore | undefined;

/** The one workspaces store of this page. */
export function useWorkspaces(): WorkspacesStore {
  return (pageStore ??= createWorkspacesStore());
}
