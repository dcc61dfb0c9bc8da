import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { isProxy, toRaw } from "vue";
import { installFakeBridge, removeFakeBridge, type FakeBridge } from "@/testing/fakeBridge";
import { nativeDefaults } from "@/testing/preferencesFile";
import type { UserPreferences, Widget, Workspace } from "@/types/records";
import { createPreferencesStore, type PreferencesStore } from "./preferences";
import { createWorkspacesStore } from "./workspaces";

function stored(
  id: string,
  widgets: Partial<Widget>[] = [],
  createdAt = "2025-01-01T00:00:00.000Z",
): Workspace {
  return {
    id,
    name: `name of ${id}`,
    widgets: widgets.map((w, i) => ({
      id: `${id}-w${i}`,
      appearance: { color: "red", backgroundColor: "blue" },
      position: { x: 0, y: 0 },
      ...w,
    })),
    layout: { type: "grid", gridSize: 20, snapToGrid: true, zoom: 1 },
    monitoringDisabled: null,
    createdAt,
    updatedAt: createdAt,
  };
}

describe("workspaces store", () => {
  let fake: FakeBridge;
  let prefs: PreferencesStore;
  let files: Workspace[];

  function withPrefs(changes: Partial<UserPreferences>) {
    prefs.preferences.value = { ...prefs.preferences.value, ...changes };
  }

  beforeEach(() => {
    vi.useFakeTimers();
    vi.spyOn(console, "error").mockImplementation(() => {});
    vi.spyOn(console, "log").mockImplementation(() => {});
    localStorage.clear();
    files = [];
    fake = installFakeBridge();
    fake
      .on("load_workspaces", () => files)
      .on("save_workspace", () => null)
      .on("delete_workspace", () => null)
      .on("load_preferences", nativeDefaults)
      .on("save_preferences", () => null);
    prefs = createPreferencesStore();
  });
  afterEach(() => {
    removeFakeBridge();
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it.each([
    {
      name: "keeps one entry per id: first place, last content",
      files: [stored("a"), stored("b"), { ...stored("a"), name: "later a" }],
      order: [],
      ids: ["a", "b"],
      names: { a: "later a" },
    },
    {
      name: "without an order list keeps the native newest-first order",
      files: [stored("n"), stored("m"), stored("o")],
      order: [],
      ids: ["n", "m", "o"],
    },
    {
      name: "listed ids first by their first position, unlisted after them, unknown ids ignored",
      files: [stored("a"), stored("b"), stored("c"), stored("d")],
      order: ["c", "ghost", "a", "c"],
      ids: ["c", "a", "b", "d"],
    },
  ])("$name", async ({ files: answer, order, ids, names }) => {
    files = answer;
    withPrefs({ workspacesOrder: order });
    const store = createWorkspacesStore(prefs);
    await store.loadWorkspaces();
    expect(store.workspaces.value.map((w) => w.id)).toEqual(ids);
    for (const [id, name] of Object.entries(names ?? {})) {
      expect(store.workspaces.value.find((w) => w.id === id)?.name).toBe(name);
    }
  });

  it("completes the loaded records and marks hidden tabs", async () => {
    files = [stored("a", [{ zIndex: null, action: null }, { zIndex: 7 }]), stored("b")];
    withPrefs({ workspacesHidden: ["b", "b"] });
    const store = createWorkspacesStore(prefs);
    await store.loadWorkspaces();
    const [a, b] = store.workspaces.value;
    expect(a.createdAt).toEqual(new Date("2025-01-01T00:00:00.000Z"));
    expect(a.widgets.map((w) => [w.zIndex, w.action, w.selected])).toEqual([
      [100, { type: "none" }, false],
      [7, { type: "none" }, false],
    ]);
    expect([a.hidden, b.hidden]).toEqual([false, true]);
  });

  it.each([
    {
      name: "a stored active id that exists stays",
      stored: "b",
      files: ["a", "b"],
      active: "b",
      widgetsOn: [],
      config: true,
    },
    {
      name: "a stale active id falls back to the first",
      stored: "gone",
      files: ["a", "b"],
      active: "a",
      widgetsOn: [],
      config: true,
    },
    {
      name: "no stored id: the first",
      stored: null,
      files: ["a", "b"],
      active: "a",
      widgetsOn: ["a"],
      config: false,
    },
    {
      name: "edit mode off when the active one has widgets",
      stored: "b",
      files: ["a", "b"],
      active: "b",
      widgetsOn: ["b"],
      config: false,
    },
  ])("$name", async ({ stored: storedId, files: ids, active, widgetsOn, config }) => {
    if (storedId) localStorage.setItem("activeWorkspaceId", storedId);
    files = ids.map((id) => stored(id, widgetsOn.includes(id) ? [{}] : []));
    const store = createWorkspacesStore(prefs);
    store.configMode.value = !config;
    await store.loadWorkspaces();
    expect(store.activeWorkspaceId.value).toBe(active);
    expect(localStorage.getItem("activeWorkspaceId")).toBe(active);
    expect(store.configMode.value).toBe(config);
  });

  it("creates, saves and activates a Default Workspace when nothing is stored", async () => {
    const store = createWorkspacesStore(prefs);
    await store.loadWorkspaces();
    const [only] = store.workspaces.value;
    expect(only.name).toBe("Default Workspace");
    expect(only.id).toMatch(
      /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/,
    );
    expect(fake.callsOf("save_workspace")).toHaveLength(1);
    expect(store.activeWorkspaceId.value).toBe(only.id);
    expect(store.configMode.value).toBe(true);
    expect(prefs.preferences.value.workspacesOrder).toEqual([only.id]);
  });

  it("keeps the failure text and makes a Default Workspace when the load fails", async () => {
    fake.on("load_workspaces", () => {
      throw "Failed to read workspaces directory: Permission denied (os error 13)";
    });
    const store = createWorkspacesStore(prefs);
    await store.loadWorkspaces();
    expect(store.error.value).toBe(
      "Failed to load workspaces: Failed to read workspaces directory: Permission denied (os error 13)",
    );
    expect(store.workspaces.value.map((w) => w.name)).toEqual(["Default Workspace"]);
  });

  it("ignores a second load while one runs", async () => {
    let release: (v: Workspace[]) => void = () => {};
    fake.on("load_workspaces", () => new Promise<Workspace[]>((r) => (release = r)));
    const store = createWorkspacesStore(prefs);
    const first = store.loadWorkspaces();
    await store.loadWorkspaces();
    release([stored("a")]);
    await first;
    expect(fake.callsOf("load_workspaces")).toHaveLength(1);
  });

  it("stores a workspace once for many widget changes made while a save is under way", async () => {
    files = [
      stored(
        "a",
        Array.from({ length: 200 }, () => ({ monitoringEnabled: false })),
      ),
    ];
    const store = createWorkspacesStore(prefs);
    await store.loadWorkspaces();
    const widgets = store.activeWorkspace.value!.widgets;
    await Promise.all(widgets.map((w) => store.updateWidget({ ...w, monitoringEnabled: true })));
    const saves = fake.callsOf("save_workspace") as { workspace: Workspace }[];
    expect(saves).toHaveLength(2);
    expect(saves[1].workspace.widgets.every((w) => w.monitoringEnabled)).toBe(true);
    expect(store.activeWorkspace.value!.widgets.every((w) => w.monitoringEnabled)).toBe(true);
  });

  it("keeps a change made while an earlier save was under way when that save answers", async () => {
    files = [stored("a")];
    const answers: (() => void)[] = [];
    fake.on("save_workspace", () => new Promise<null>((r) => answers.push(() => r(null))));
    const store = createWorkspacesStore(prefs);
    await store.loadWorkspaces();
    const zoomTo = (zoom: number) => {
      const workspace = store.activeWorkspace.value!;
      workspace.layout = { ...workspace.layout, zoom };
      return store.saveWorkspace(workspace);
    };
    const answerNext = async () => {
      answers.shift()!();
      await vi.advanceTimersByTimeAsync(0);
    };
    // Each step is saved in turn; the answer to one comes after the user made the next.
    const saves = [zoomTo(1.1), zoomTo(1.2)];
    await answerNext();
    saves.push(zoomTo(1.3));
    await answerNext();
    expect(store.activeWorkspace.value!.layout.zoom).toBe(1.3);
    await answerNext();
    await Promise.all(saves);
    expect(store.activeWorkspace.value!.layout.zoom).toBe(1.3);
    const sent = fake.callsOf("save_workspace") as { workspace: Workspace }[];
    expect(sent.at(-1)!.workspace.layout.zoom).toBe(1.3);
  });

  it("keeps its records plain through saves and widget changes, so a save reads no proxy", async () => {
    files = [stored("a", [{ action: { type: "none" } }, {}])];
    const store = createWorkspacesStore(prefs);
    await store.loadWorkspaces();
    const proxies = (value: unknown, path = "workspace"): string[] => {
      if (typeof value !== "object" || value === null) return [];
      const own = isProxy(value) ? [path] : [];
      return own.concat(
        Object.entries(value).flatMap(([key, member]) => proxies(member, `${path}.${key}`)),
      );
    };
    const plain = () => proxies(toRaw(store.workspaces.value[0]));
    await store.saveWorkspace(store.activeWorkspace.value!);
    expect(plain()).toEqual([]);
    const [first] = store.activeWorkspace.value!.widgets;
    await store.updateWidget({ ...first, appearance: { ...first.appearance, fontSize: 20 } });
    expect(plain()).toEqual([]);
    expect(store.activeWorkspace.value!.widgets[0].appearance.fontSize).toBe(20);
    const saves = fake.callsOf("save_workspace") as { workspace: Workspace }[];
    expect(proxies(saves.at(-1)!.workspace)).toEqual([]);
  });

  it("saves a workspace whose createdAt does not parse with its original text", async () => {
    files = [stored("odd", [], "last tuesday")];
    const store = createWorkspacesStore(prefs);
    await store.loadWorkspaces();
    await store.renameWorkspace("odd", "renamed");
    const [{ workspace }] = fake.callsOf("save_workspace") as { workspace: Workspace }[];
    expect(workspace.createdAt).toBe("last tuesday");
    expect(workspace.name).toBe("renamed");
    expect(workspace.updatedAt).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
  });

  it("gives new widgets the next zIndex and refuses widget edits without an active workspace", async () => {
    files = [stored("a", [{ zIndex: 100 }, { zIndex: 105 }]), stored("b")];
    const store = createWorkspacesStore(prefs);
    await store.loadWorkspaces();
    const widget: Widget = {
      id: "new",
      appearance: { color: "x", backgroundColor: "y" },
      position: { x: 0, y: 0 },
    };
    await store.addWidget(widget);
    expect(store.activeWorkspace.value?.widgets.at(-1)?.zIndex).toBe(106);
    store.setActiveWorkspace("b");
    await store.addWidget({ ...widget, id: "first" });
    expect(store.activeWorkspace.value?.widgets[0].zIndex).toBe(1);

    const empty = createWorkspacesStore(prefs);
    await expect(empty.addWidget(widget)).rejects.toThrow("No active workspace");
  });

  it("duplicates with new ids and the Copy suffix; reorders only with valid indexes", async () => {
    files = [stored("a", [{}, {}]), stored("b")];
    const store = createWorkspacesStore(prefs);
    await store.loadWorkspaces();
    store.workspaces.value[0].hidden = true;
    const copy = await store.duplicateWorkspace("a");
    expect(copy.name).toBe("name of a (Copy)");
    expect(copy.hidden).toBe(true);
    expect(copy.widgets.map((w) => w.id)).not.toContain("a-w0");
    expect(store.activeWorkspaceId.value).toBe(copy.id);

    const before = store.workspaces.value.map((w) => w.id);
    store.reorderWorkspaces(0, 0);
    store.reorderWorkspaces(0, 9);
    expect(store.workspaces.value.map((w) => w.id)).toEqual(before);
    store.reorderWorkspaces(2, 0);
    expect(store.workspaces.value.map((w) => w.id)).toEqual([copy.id, "a", "b"]);
  });

  it("imports with new ids, now as both dates and every widget's monitoring off", async () => {
    files = [stored("a")];
    const store = createWorkspacesStore(prefs);
    await store.loadWorkspaces();
    const text = JSON.stringify({
      ...stored("x", [
        {
          monitoringEnabled: true,
          action: { type: "monitor", url: "http://127.0.0.1/", method: "GET", interval: 5 },
        },
        { monitoringEnabled: null },
      ]),
      monitoringDisabled: false,
    });
    vi.setSystemTime(new Date("2026-02-03T04:05:06.000Z"));
    const imported = await store.importWorkspace(text);
    const [{ workspace }] = fake.callsOf("save_workspace") as { workspace: Workspace }[];
    expect(workspace.id).not.toBe("x");
    expect(workspace.widgets.map((w) => w.id)).not.toContain("x-w0");
    expect(workspace.widgets.map((w) => w.monitoringEnabled)).toEqual([false, false]);
    expect(workspace.monitoringDisabled).toBe(false);
    expect([workspace.createdAt, workspace.updatedAt]).toEqual([
      "2026-02-03T04:05:06.000Z",
      "2026-02-03T04:05:06.000Z",
    ]);
    expect(store.activeWorkspaceId.value).toBe(imported.id);
    expect(store.workspaces.value.map((w) => w.id)).toEqual(["a", imported.id]);
  });

  it("refuses an import that is not JSON and adds nothing", async () => {
    const store = createWorkspacesStore(prefs);
    await expect(store.importWorkspace("{not json")).rejects.toThrow();
    expect(store.error.value).toMatch(/^Failed to import workspace: /);
    expect(store.workspaces.value).toEqual([]);
    expect(fake.callsOf("save_workspace")).toEqual([]);
  });
});
