import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { loadedStore, testWidget, testWorkspace } from "@/testing/dashboardStore";
import { boxedElement, dragEvent } from "@/testing/events";
import { removeFakeBridge } from "@/testing/fakeBridge";
import type { Workspace } from "@/types/records";
import type { Notify } from "@/composables/frame/notify";
import type { RuntimeLookup } from "./services";
import { useWorkspaceTabs } from "./useWorkspaceTabs";

const periodic = testWidget("p", {
  action: { type: "monitor", url: "http://127.0.0.1:1/", method: "GET", interval: 30 },
});

async function setUp(
  files: Workspace[],
  {
    hidden = [] as string[],
    order = [] as string[],
    runtime,
    notify,
  }: { hidden?: string[]; order?: string[]; runtime?: RuntimeLookup; notify?: Notify } = {},
) {
  const loaded = await loadedStore(files);
  loaded.preferences.preferences.value.workspacesHidden = hidden;
  loaded.preferences.preferences.value.workspacesOrder = order;
  await loaded.store.loadWorkspaces();
  const dialog = {
    showAlert: vi.fn(async () => {}),
    showConfirm: vi.fn(async () => true),
    showPrompt: vi.fn(async (): Promise<string | null> => null),
  };
  const tabs = useWorkspaceTabs({ store: loaded.store, dialog, runtime, notify });
  const ids = () => loaded.store.workspaces.value.map((w) => w.id);
  const ws = (id: string) => loaded.store.workspaces.value.find((w) => w.id === id)!;
  return { ...loaded, dialog, tabs, ids, ws };
}

const four = () => ["D", "C", "B", "A"].map((id) => testWorkspace(id));

describe("workspace tabs", () => {
  beforeEach(() => vi.spyOn(console, "error").mockImplementation(() => {}));
  afterEach(() => {
    removeFakeBridge();
    vi.restoreAllMocks();
    document.body.innerHTML = "";
  });

  it("reorders by drag in the full list and marks the drop side", async () => {
    const { tabs, ids, ws } = await setUp(four(), { hidden: ["A"], order: ["A", "B", "C", "D"] });
    expect(tabs.visibleWorkspaces.value.map((w) => w.id)).toEqual(["B", "C", "D"]);
    const start = dragEvent("dragstart");
    tabs.onDragStart(start, ws("D"), 2);
    expect(start.dataTransfer!.getData("text/plain")).toBe("2");
    expect(start.dataTransfer!.effectAllowed).toBe("move");
    const tab = boxedElement({ left: 100, top: 0, width: 80, height: 28 }, undefined, "tab");
    const over = dragEvent("dragover", { clientX: 120 });
    tab.addEventListener("dragover", (e) => tabs.onDragOver(e as DragEvent, ws("B")), {
      once: true,
    });
    tab.dispatchEvent(over);
    expect(over.defaultPrevented).toBe(true);
    expect(tabs.tabClasses(ws("B"))).toMatchObject({
      "drag-over-before": true,
      "drag-over-after": false,
    });
    expect(tabs.tabClasses(ws("D")).dragging).toBe(true);
    tabs.onDrop(dragEvent("drop"), ws("B"));
    expect(ids()).toEqual(["A", "D", "B", "C"]);
    expect(tabs.drag.dragged).toBeNull();

    tabs.onDragStart(dragEvent("dragstart"), ws("C"), 2);
    tabs.onDrop(dragEvent("drop"), ws("C"));
    expect(ids()).toEqual(["A", "D", "B", "C"]);
  });

  it("renames with a trimmed answer and ignores a blank or cancelled one", async () => {
    const { tabs, dialog, ws, saved } = await setUp([testWorkspace("a"), testWorkspace("b")]);
    const answers = [null, "   ", "  Work  "];
    for (const [i, answer] of answers.entries()) {
      dialog.showPrompt.mockResolvedValueOnce(answer);
      tabs.openTabMenu(new MouseEvent("contextmenu", { clientX: 3, clientY: 4 }), ws("a"));
      expect(tabs.tabMenu).toMatchObject({ show: true, x: 3, y: 4, workspaceId: "a" });
      tabs.tabMenuItems.value[0].action!();
      await vi.waitFor(() => expect(dialog.showPrompt).toHaveBeenCalledTimes(i + 1));
    }
    expect(dialog.showPrompt).toHaveBeenCalledWith("Enter new workspace name:", "workspace a");
    await vi.waitFor(() => expect(saved()).toHaveLength(1));
    expect(saved()[0].name).toBe("Work");
    expect(tabs.tabMenu.show).toBe(false);
  });

  it("lists the tab menu in order, Delete drawn as dangerous", async () => {
    const { tabs } = await setUp([testWorkspace("a")]);
    expect(tabs.tabMenuItems.value.map((i) => (i.separator ? "—" : i.label))).toEqual([
      "Rename",
      "Duplicate",
      "Export",
      "—",
      "Delete",
    ]);
    expect(tabs.tabMenuItems.value[4].danger).toBe(true);
  });

  it("refuses to delete the last workspace, counting hidden ones", async () => {
    const only = await setUp([testWorkspace("a")]);
    only.tabs.openTabMenu(new MouseEvent("contextmenu"), only.ws("a"));
    only.tabs.tabMenuItems.value[4].action!();
    await vi.waitFor(() =>
      expect(only.dialog.showAlert).toHaveBeenCalledWith("Cannot delete the last workspace"),
    );
    removeFakeBridge();

    const { tabs, dialog, ids, ws } = await setUp([testWorkspace("v"), testWorkspace("h")], {
      hidden: ["h"],
    });
    tabs.openTabMenu(new MouseEvent("contextmenu"), ws("v"));
    tabs.tabMenuItems.value[4].action!();
    await vi.waitFor(() => expect(ids()).toEqual(["h"]));
    expect(dialog.showConfirm).toHaveBeenCalledWith(
      'Are you sure you want to delete "workspace v"?',
    );
  });

  it("shows the failed step and the cause when a request fails", async () => {
    const { tabs, dialog, ws, fake } = await setUp([testWorkspace("a")]);
    fake.on("save_workspace", () => {
      throw "Failed to write workspace file: Read-only file system (os error 30)";
    });
    tabs.openTabMenu(new MouseEvent("contextmenu"), ws("a"));
    tabs.tabMenuItems.value[1].action!();
    await vi.waitFor(() =>
      expect(dialog.showAlert).toHaveBeenCalledWith(
        "Failed to duplicate workspace: Failed to write workspace file: Read-only file system (os error 30)",
      ),
    );
  });

  it("adds a workspace named from the prompt, offering the next number with hidden ones counted", async () => {
    const { tabs, dialog, store } = await setUp([testWorkspace("a"), testWorkspace("h")], {
      hidden: ["h"],
    });
    dialog.showPrompt.mockResolvedValueOnce(" Ops ");
    await tabs.addWorkspace();
    expect(dialog.showPrompt).toHaveBeenCalledWith("Enter workspace name:", "Workspace 3");
    expect(store.activeWorkspace.value?.name).toBe("Ops");
    dialog.showPrompt.mockResolvedValueOnce("  ");
    await tabs.addWorkspace();
    expect(store.workspaces.value).toHaveLength(3);
  });

  it("exports the workspace as a JSON download named by its id and says where it went", async () => {
    const notify = vi.fn();
    const { tabs, ws, dialog, fake } = await setUp([testWorkspace("a", [testWidget("w")])], {
      notify,
    });
    const blobs: Blob[] = [];
    vi.spyOn(URL, "createObjectURL").mockImplementation((blob) => {
      blobs.push(blob as Blob);
      return "blob:tessaline://localhost/1";
    });
    vi.spyOn(URL, "revokeObjectURL").mockImplementation(() => {});
    const clicked: HTMLAnchorElement[] = [];
    vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(function (
      this: HTMLAnchorElement,
    ) {
      clicked.push(this);
    });
    const exportMenuItem = () => {
      tabs.openTabMenu(new MouseEvent("contextmenu"), ws("a"));
      tabs.tabMenuItems.value[2].action!();
    };
    exportMenuItem();
    await vi.waitFor(() => expect(clicked).toHaveLength(1));
    expect(clicked[0].download).toBe("workspace-a.json");
    expect(blobs[0].type).toBe("application/json");
    const text = await blobs[0].text();
    expect(text).toContain('\n  "id": "a",');
    expect(JSON.parse(text).widgets[0].id).toBe("w");
    fake.deliver("download-finished", "/home/u/Downloads/workspace-a.json");
    await vi.waitFor(() =>
      expect(notify).toHaveBeenCalledWith({
        type: "success",
        title: "Workspace Exported",
        message: "Saved to /home/u/Downloads/workspace-a.json",
        duration: 4000,
      }),
    );

    exportMenuItem();
    await vi.waitFor(() => expect(clicked).toHaveLength(2));
    fake.deliver("download-failed", "Permission denied");
    await vi.waitFor(() =>
      expect(dialog.showAlert).toHaveBeenCalledWith(
        "Failed to export workspace: Permission denied",
      ),
    );
    expect(notify).toHaveBeenCalledTimes(1);
  });

  it("imports a chosen file as a new active workspace and reports a bad one", async () => {
    const { tabs, dialog, store } = await setUp([testWorkspace("a")]);
    await tabs.importFile(null);
    const text = JSON.stringify(testWorkspace("a", [testWidget("w", { monitoringEnabled: true })]));
    await tabs.importFile(new File([text], "workspace-a.json", { type: "application/json" }));
    expect(store.workspaces.value).toHaveLength(2);
    expect(store.activeWorkspace.value!.id).not.toBe("a");
    expect(store.activeWorkspace.value!.widgets[0].monitoringEnabled).toBe(false);
    await tabs.importFile(new File(["{oops"], "bad.json"));
    expect(dialog.showAlert).toHaveBeenCalledWith(
      expect.stringMatching(/^Failed to import workspace: /),
    );
    expect(store.workspaces.value).toHaveLength(2);
  });

  it("hides the active tab, moving to the next visible one; the only visible one stays active", async () => {
    const { tabs, store, ws, preferences } = await setUp([testWorkspace("a"), testWorkspace("b")]);
    await tabs.hideWorkspace(ws("a"));
    expect(store.activeWorkspaceId.value).toBe("b");
    expect(preferences.preferences.value.workspacesHidden).toEqual(["a"]);
    await tabs.hideWorkspace(ws("b"));
    expect(store.activeWorkspaceId.value).toBe("b");
    expect(tabs.visibleWorkspaces.value).toEqual([]);
    tabs.hiddenMenuOpen.value = true;
    await tabs.showHiddenWorkspace(ws("a"));
    expect(store.activeWorkspaceId.value).toBe("a");
    expect(tabs.hiddenWorkspaces.value.map((w) => w.id)).toEqual(["b"]);
    expect(tabs.hiddenMenuOpen.value).toBe(false);
  });

  it("offers the monitoring switch on the active tab in run mode with a monitorable widget", async () => {
    const running = new Set<string>();
    const { tabs, store, ws } = await setUp(
      [testWorkspace("a", [periodic]), testWorkspace("b", [testWidget("plain")])],
      { runtime: (id) => ({ status: "idle", isMonitoring: running.has(id) }) },
    );
    store.configMode.value = false;
    expect(tabs.showsMonitoringSwitch(ws("a"))).toBe(true);
    expect(tabs.showsMonitoringSwitch(ws("b"))).toBe(false);
    store.setActiveWorkspace("b");
    expect(tabs.showsMonitoringSwitch(ws("b"))).toBe(false);
    store.setActiveWorkspace("a");
    store.configMode.value = true;
    expect(tabs.showsMonitoringSwitch(ws("a"))).toBe(false);
    expect(tabs.monitoringClass(ws("a"))).toBeNull();
    running.add("p");
    expect(tabs.monitoringClass(ws("a"))).toBe("monitoring-active");
    // The switch pulses only where it shows, scheduled and not switched off.
    expect(tabs.switchPulses(ws("a"))).toBe(false);
    store.configMode.value = false;
    expect(tabs.switchPulses(ws("a"))).toBe(true);
    ws("a").monitoringDisabled = true;
    expect(tabs.monitoringClass(ws("a"))).toBe("monitoring-disabled");
    expect(tabs.switchPulses(ws("a"))).toBe(false);
  });

  it("flips and saves the workspace's switch, then tells the canvas; a failed save sends nothing", async () => {
    const { tabs, ws, lastSavedWidget, saved, fake, dialog } = await setUp([
      testWorkspace("a", [periodic]),
    ]);
    const events: unknown[] = [];
    const listener = (e: Event) => events.push((e as CustomEvent).detail);
    window.addEventListener("workspace-monitoring-toggled", listener);
    await tabs.toggleMonitoring(ws("a"));
    expect(saved().at(-1)!.monitoringDisabled).toBe(true);
    expect(events).toEqual([{ workspaceId: "a", enabled: false }]);
    await tabs.toggleMonitoring(ws("a"));
    expect(events.at(-1)).toEqual({ workspaceId: "a", enabled: true });
    fake.on("save_workspace", () => {
      throw "disk full";
    });
    await tabs.toggleMonitoring(ws("a"));
    expect(ws("a").monitoringDisabled).toBe(true);
    expect(events).toHaveLength(2);
    expect(dialog.showAlert).toHaveBeenCalledWith("Failed to update monitoring state: disk full");
    expect(lastSavedWidget("p")).toBeDefined();
    window.removeEventListener("workspace-monitoring-toggled", listener);
  });
});
