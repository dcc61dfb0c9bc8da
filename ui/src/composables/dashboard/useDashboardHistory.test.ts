import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { nextTick } from "vue";
import { loadedStore, testWidget, testWorkspace } from "@/testing/dashboardStore";
import { removeFakeBridge } from "@/testing/fakeBridge";
import type { Widget } from "@/types/records";
import { cloneRecord } from "./clone";
import { useDashboardHistory } from "./useDashboardHistory";
import { createUndoRedo } from "./useUndoRedo";

async function setUp(widgets: Widget[]) {
  const loaded = await loadedStore([testWorkspace("a", widgets), testWorkspace("b")]);
  loaded.store.configMode.value = true;
  const history = useDashboardHistory(loaded.store, createUndoRedo());
  const list = () => loaded.store.activeWorkspace.value!.widgets;
  return { ...loaded, history, list };
}

describe("dashboard undo and redo", () => {
  beforeEach(() => vi.spyOn(console, "error").mockImplementation(() => {}));
  afterEach(() => {
    removeFakeBridge();
    vi.restoreAllMocks();
  });

  it("undoes a move without giving a widget a size or layer it did not store", async () => {
    const bare = testWidget("bare", { appearance: { color: "w", backgroundColor: "k" } });
    const { store, history, list, lastSavedWidget } = await setUp([bare, testWidget("sized")]);
    list()[0].zIndex = null;
    const before = history.captureCurrentState()!;
    list()[0].position = { x: 200, y: 140 };
    list()[1].position = { x: 20, y: 20 };
    history.recordChange("Move 2 widgets", before, history.captureCurrentState()!);

    await history.performUndo();
    const saved = lastSavedWidget("bare")!;
    expect(saved.position).toEqual({ x: 0, y: 0 });
    expect(saved.appearance).not.toHaveProperty("width");
    expect(saved.appearance).not.toHaveProperty("height");
    expect(saved).not.toHaveProperty("zIndex");
    expect(lastSavedWidget("sized")).toMatchObject({
      position: { x: 0, y: 0 },
      zIndex: 100,
      appearance: { width: 100, height: 50 },
    });

    await history.performRedo();
    expect(store.activeWorkspace.value!.widgets.map((w) => w.position)).toEqual([
      { x: 200, y: 140 },
      { x: 20, y: 20 },
    ]);
    expect(lastSavedWidget("bare")).not.toHaveProperty("zIndex");
  });

  it("round-trips an addition: undo deletes it, redo adds the same widget at its recorded layer", async () => {
    const { store, history, list } = await setUp([testWidget("old", { zIndex: 120 })]);
    const before = history.captureCurrentState()!;
    const added = testWidget("new", { position: { x: 40, y: 40 } });
    await store.addWidget(added);
    list()[0].zIndex = 300; // raised later, without its own entry
    history.recordChange("Add widget", before, history.captureCurrentState()!, {
      addedWidgetIds: [added.id],
      addedWidgets: [cloneRecord(added)],
    });
    await history.performUndo();
    expect(list().map((w) => [w.id, w.zIndex])).toEqual([["old", 120]]);
    await history.performRedo();
    expect(list().map((w) => [w.id, w.zIndex, w.position])).toEqual([
      ["old", 300, { x: 0, y: 0 }],
      ["new", 121, { x: 40, y: 40 }],
    ]);
  });

  it("round-trips a deletion: undo brings the widget back whole, redo deletes it again", async () => {
    const gone = testWidget("gone", {
      name: "Ping",
      position: { x: 60, y: 80 },
      zIndex: 90,
      monitoringEnabled: false,
    });
    const { store, history, list } = await setUp([testWidget("keep"), gone]);
    const before = history.captureCurrentState()!;
    const copy = cloneRecord(list()[1]);
    await store.deleteWidget("gone");
    history.recordChange("Delete widget", before, history.captureCurrentState()!, {
      deletedWidgets: [copy],
    });

    await history.performUndo();
    expect(list().map((w) => w.id)).toEqual(["keep", "gone"]);
    expect(list()[1]).toMatchObject({
      name: "Ping",
      position: { x: 60, y: 80 },
      zIndex: 90,
      monitoringEnabled: false,
    });
    await history.performRedo();
    expect(list().map((w) => w.id)).toEqual(["keep"]);
  });

  it("does nothing in run mode and forgets everything when another workspace becomes active", async () => {
    const { store, history, list, saved } = await setUp([testWidget("w")]);
    await history.trackableOperation("Bring to front", () => {
      list()[0].zIndex = 101;
    });
    expect(history.canUndo.value).toBe(true);
    store.configMode.value = false;
    const saves = saved().length;
    await history.performUndo();
    expect(saved()).toHaveLength(saves);
    expect(list()[0].zIndex).toBe(101);

    store.configMode.value = true;
    store.setActiveWorkspace("b");
    await nextTick();
    store.setActiveWorkspace("a");
    await nextTick();
    expect(history.canUndo.value).toBe(false);
  });

  it("records a tracked operation in edit mode even when nothing changed, never in run mode", async () => {
    const { store, history } = await setUp([testWidget("w")]);
    expect(await history.trackableOperation("Send backward", () => 7)).toBe(7);
    expect(history.canUndo.value).toBe(true);
    history.clearHistory();
    store.configMode.value = false;
    await history.trackableOperation("Send backward", () => 7);
    expect(history.canUndo.value).toBe(false);
  });

  it("stops applying at a failed save and leaves the index moved", async () => {
    const { history, list, fake } = await setUp([testWidget("w")]);
    const before = history.captureCurrentState()!;
    list()[0].position = { x: 40, y: 0 };
    history.recordChange("Move widget", before, history.captureCurrentState()!);
    fake.on("save_workspace", () => {
      throw "disk full";
    });
    await history.performUndo();
    expect(console.error).toHaveBeenCalledWith("Failed to apply edit history:", expect.anything());
    expect(history.canUndo.value).toBe(false);
    expect(history.canRedo.value).toBe(true);
  });
});
