import { describe, expect, it } from "vitest";
import { testWidget } from "@/testing/dashboardStore";
import {
  MAX_HISTORY,
  captureState,
  createUndoRedo,
  movedCount,
  sizeChanged,
  withGeometry,
  type GeometrySnapshot,
} from "./useUndoRedo";

const at = (x: number): GeometrySnapshot => ({
  widgets: [{ id: "w", position: { x, y: 0 }, zIndex: 100, appearance: { width: 1, height: 1 } }],
});

function recorder() {
  const applied: number[] = [];
  const apply = async (snapshot: GeometrySnapshot) => {
    applied.push(snapshot.widgets[0].position.x);
  };
  return { applied, apply };
}

describe("undo history", () => {
  it("keeps the last 50 changes: 51 recorded, 50 undone, then nothing left", async () => {
    const history = createUndoRedo();
    for (let i = 1; i <= MAX_HISTORY + 1; i++) history.recordChange(`c${i}`, at(i - 1), at(i));
    expect(history.historyStack.value).toHaveLength(50);
    expect(history.historyStack.value[0].description).toBe("c2");
    expect(history.currentIndex.value).toBe(49);
    const { applied, apply } = recorder();
    for (let i = 0; i < 50; i++) await history.undo(apply);
    expect(history.canUndo.value).toBe(false);
    await history.undo(apply);
    expect(applied).toHaveLength(50);
    expect(applied.at(-1)).toBe(1);
  });

  it("drops undone changes when a new one is recorded", async () => {
    const history = createUndoRedo();
    history.recordChange("a", at(0), at(1));
    history.recordChange("b", at(1), at(2));
    history.recordChange("c", at(2), at(3));
    const { applied, apply } = recorder();
    await history.undo(apply);
    await history.undo(apply);
    expect(history.canRedo.value).toBe(true);
    history.recordChange("d", at(1), at(9));
    expect(history.canRedo.value).toBe(false);
    expect(history.historyStack.value.map((e) => e.description)).toEqual(["a", "d"]);
    await history.redo(apply);
    expect(applied).toEqual([2, 1]);
  });

  it("moves the index before applying, so overlapping requests take successive entries", async () => {
    const history = createUndoRedo();
    history.recordChange("a", at(0), at(1));
    history.recordChange("b", at(1), at(2));
    const applied: number[] = [];
    let release!: () => void;
    const gate = new Promise<void>((resolve) => (release = resolve));
    const slow = async (snapshot: GeometrySnapshot) => {
      applied.push(snapshot.widgets[0].position.x);
      await gate;
    };
    const first = history.undo(slow);
    const second = history.undo(slow);
    release();
    await Promise.all([first, second]);
    expect(applied).toEqual([1, 0]);
    const redos = [history.redo(slow), history.redo(slow)];
    await Promise.all(redos);
    expect(applied).toEqual([1, 0, 1, 2]);
  });

  it("stores deep copies: later edits of the given objects do not reach the entry", () => {
    const history = createUndoRedo();
    const before = at(0);
    const added = testWidget("n", { name: "new" });
    history.recordChange("Add widget", before, at(5), {
      addedWidgetIds: ["n"],
      addedWidgets: [added],
    });
    before.widgets[0].position.x = 77;
    added.name = "renamed";
    const [entry] = history.historyStack.value;
    expect(entry.beforeState.widgets[0].position.x).toBe(0);
    expect(entry.addedWidgets?.[0].name).toBe("new");
    expect(entry.id).toMatch(/^[0-9a-f-]{36}$/);
  });
});

describe("geometry snapshots", () => {
  it("record stored size and stacking value as they are, absent as absent", () => {
    const bare = testWidget("bare", {
      zIndex: null,
      appearance: { color: "a", backgroundColor: "b" },
    });
    const zero = testWidget("zero", {
      zIndex: 0,
      appearance: { color: "a", backgroundColor: "b", width: 0, height: 0 },
    });
    expect(captureState({ widgets: [bare, zero] }).widgets).toEqual([
      {
        id: "bare",
        position: { x: 0, y: 0 },
        zIndex: null,
        appearance: { width: null, height: null },
      },
      { id: "zero", position: { x: 0, y: 0 }, zIndex: 0, appearance: { width: 0, height: 0 } },
    ]);
    const [g] = captureState({ widgets: [bare] }).widgets;
    const sized = testWidget("bare", {
      zIndex: 300,
      appearance: { color: "a", backgroundColor: "b", width: 80, height: 36 },
    });
    const restored = withGeometry(sized, g);
    expect("zIndex" in restored).toBe(false);
    expect("width" in restored.appearance || "height" in restored.appearance).toBe(false);
    expect(sized.appearance.width).toBe(80);
  });

  it("count moved widgets and notice size changes", () => {
    const before = captureState({ widgets: [testWidget("a"), testWidget("b"), testWidget("c")] });
    const after = captureState({
      widgets: [
        testWidget("a", { position: { x: 20, y: 0 } }),
        testWidget("b", { position: { x: 0, y: 1 } }),
        testWidget("c", {
          appearance: { color: "w", backgroundColor: "k", width: 100, height: 60 },
        }),
        testWidget("new", { position: { x: 5, y: 5 } }),
      ],
    });
    expect(movedCount(before, after)).toBe(2);
    expect(sizeChanged(before, after)).toBe(true);
    expect(sizeChanged(before, before)).toBe(false);
  });
});
