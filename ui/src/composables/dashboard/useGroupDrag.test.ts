import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { loadedStore, testWidget, testWorkspace } from "@/testing/dashboardStore";
import { removeFakeBridge } from "@/testing/fakeBridge";
import { snapIf, type Point } from "./canvasGeometry";
import { useGroupDrag } from "./useGroupDrag";

/** What the dragged widget sends for one pointer move: its snapped position, then the raw delta. */
async function move(
  drag: ReturnType<typeof useGroupDrag>,
  id: string,
  start: Point,
  d: Point,
  grid: number | null,
) {
  const position = {
    x: Math.max(0, snapIf(start.x + d.x, grid)),
    y: Math.max(0, snapIf(start.y + d.y, grid)),
  };
  await drag.updateWidgetPosition(id, position);
  drag.handleDragSelected(id, { deltaX: d.x, deltaY: d.y });
}

async function setUp(grid: number | null) {
  const widgets = [
    testWidget("a", { position: { x: 100, y: 100 } }),
    testWidget("b", { position: { x: 200, y: 100 } }),
    testWidget("c", { position: { x: 0, y: 300 } }),
    testWidget("idle", { position: { x: 500, y: 500 } }),
  ];
  const loaded = await loadedStore([testWorkspace("w", widgets)]);
  // A load clears the flags; the group is selected afterwards, as by a click or a rubber band.
  for (const w of loaded.store.activeWorkspace.value!.widgets) w.selected = w.id !== "idle";
  let clock = 1000;
  // What the canvas draws: the shift of each other member from its stored place.
  let drawn: Record<string, Point> | null = null;
  const drag = useGroupDrag({
    store: loaded.store,
    snapGrid: () => grid,
    now: () => clock,
    drawShifts: (shifts) => (drawn = shifts && Object.fromEntries(shifts)),
  });
  const at = (t: number) => (clock = t);
  const positions = () =>
    Object.fromEntries(loaded.store.activeWorkspace.value!.widgets.map((w) => [w.id, w.position]));
  return { ...loaded, drag, at, positions, drawn: () => drawn };
}

describe("group drag", () => {
  beforeEach(() => vi.spyOn(console, "error").mockImplementation(() => {}));
  afterEach(() => {
    removeFakeBridge();
    vi.restoreAllMocks();
  });

  it.each([
    {
      name: "snapped: the group ends moved by the lead's real, clamped displacement",
      grid: 20,
      during: { b: { x: 40, y: 20 }, c: { x: 40, y: 20 } },
      end: { a: { x: 180, y: 0 }, b: { x: 280, y: 0 }, c: { x: 80, y: 200 } },
    },
    {
      name: "unsnapped: the same shape, exact units",
      grid: null,
      during: { b: { x: 47, y: 18 }, c: { x: 47, y: 18 } },
      end: { a: { x: 175, y: 0 }, b: { x: 275, y: 0 }, c: { x: 75, y: 200 } },
    },
  ])("$name", async ({ grid, during, end }) => {
    const { drag, at, positions, drawn, saved, lastSavedWidget } = await setUp(grid);
    const start = { x: 100, y: 100 };
    drag.beginGroupDrag("a");
    at(1000);
    await move(drag, "a", start, { x: 3, y: 0 }, grid); // under the threshold: saved at once
    at(1010);
    await move(drag, "a", start, { x: 30, y: 10 }, grid); // group update dropped: too soon
    expect(drawn()).toBeNull();
    at(1040);
    await move(drag, "a", start, { x: 47, y: 18 }, grid); // the group follows from here
    // Drawn shifted from their stored places, which move at the end only.
    const stored = { b: { x: 200, y: 100 }, c: { x: 0, y: 300 } };
    expect(drawn()).toEqual(during);
    expect(positions()).toMatchObject(stored);
    const savesDuring = saved().length;
    expect(savesDuring).toBe(3);
    at(1050);
    await move(drag, "a", start, { x: 75, y: -130 }, grid); // dropped again: the group trails
    expect(drawn()).toEqual(during);
    expect(positions()).toMatchObject(stored);
    expect(saved()).toHaveLength(savesDuring);

    await drag.clearGroupDragPositions();
    expect(drawn()).toBeNull();
    expect(positions()).toMatchObject({ ...end, idle: { x: 500, y: 500 } });
    expect(saved()).toHaveLength(savesDuring + 3);
    for (const id of ["a", "b", "c"] as const)
      expect(lastSavedWidget(id)!.position).toEqual(end[id]);
  });

  it("keeps the group's followers at 0 or above, drawn and at the end", async () => {
    const { drag, at, positions, drawn } = await setUp(null);
    drag.beginGroupDrag("b");
    at(2000);
    await move(drag, "b", { x: 200, y: 100 }, { x: -150, y: 10 }, null);
    expect(drawn()).toEqual({ a: { x: -100, y: 10 }, c: { x: 0, y: 10 } });
    await drag.clearGroupDragPositions();
    expect(positions()).toMatchObject({
      a: { x: 0, y: 110 },
      b: { x: 50, y: 110 },
      c: { x: 0, y: 310 },
    });
  });

  it("a drag that never passes the threshold saves each move and nothing at the end", async () => {
    const { drag, at, saved, positions } = await setUp(20);
    drag.beginGroupDrag("a");
    at(3000);
    await move(drag, "a", { x: 100, y: 100 }, { x: 3, y: 1 }, 20);
    at(3100);
    await move(drag, "a", { x: 100, y: 100 }, { x: 2, y: -2 }, 20);
    expect(saved()).toHaveLength(2);
    await drag.clearGroupDragPositions();
    expect(saved()).toHaveLength(2);
    expect(positions().a).toEqual({ x: 100, y: 100 });
  });

  it("a lone widget is saved at its first move, then once at the end", async () => {
    const { drag, at, saved, store } = await setUp(null);
    for (const w of store.activeWorkspace.value!.widgets) w.selected = w.id === "c";
    drag.beginGroupDrag("c");
    at(4000);
    await move(drag, "c", { x: 0, y: 300 }, { x: 10, y: 0 }, null); // saved: not yet dragging
    at(4040);
    await move(drag, "c", { x: 0, y: 300 }, { x: 20, y: 0 }, null);
    at(4080);
    await move(drag, "c", { x: 0, y: 300 }, { x: 30, y: 0 }, null);
    expect(saved()).toHaveLength(1);
    await drag.clearGroupDragPositions();
    expect(saved()).toHaveLength(2);
    expect(
      saved()
        .at(-1)!
        .widgets.find((w) => w.id === "c")!.position,
    ).toEqual({ x: 30, y: 300 });
  });

  it("saves the other members even when one save fails", async () => {
    const { drag, at, fake, lastSavedWidget } = await setUp(null);
    drag.beginGroupDrag("a");
    at(5000);
    await move(drag, "a", { x: 100, y: 100 }, { x: 10, y: 10 }, null);
    let calls = 0;
    fake.on("save_workspace", () => {
      calls += 1;
      if (calls === 1) throw "busy";
      return null;
    });
    await drag.clearGroupDragPositions();
    expect(calls).toBe(2);
    expect(console.error).toHaveBeenCalledWith(
      "Failed to update widget position:",
      expect.anything(),
    );
    expect(lastSavedWidget("c")!.position).toEqual({ x: 10, y: 310 });
  });
});
