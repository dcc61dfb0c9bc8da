import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { loadedStore, testWorkspace } from "@/testing/dashboardStore";
import { removeFakeBridge } from "@/testing/fakeBridge";
import { wheelEvent as wheel } from "@/testing/events";
import { canvasStyle, useDashboardLayout } from "./useDashboardLayout";

describe("dashboard layout", () => {
  beforeEach(() => vi.spyOn(console, "error").mockImplementation(() => {}));
  afterEach(() => {
    removeFakeBridge();
    vi.restoreAllMocks();
  });

  it("saves each zoom step and reset as the whole layout with only the zoom changed", async () => {
    const { store, saved } = await loadedStore([
      testWorkspace("a", [], { gridSize: 25, zoom: null }),
    ]);
    const controls = useDashboardLayout(store);
    await controls.zoomIn();
    await controls.zoomIn();
    await controls.zoomOut();
    await controls.zoomReset();
    expect(saved().map((w) => w.layout)).toEqual(
      [1.1, 1.2000000000000002, 1.1, 1].map((zoom) => ({
        type: "grid",
        gridSize: 25,
        snapToGrid: true,
        zoom,
      })),
    );
  });

  it("zooms on the wheel only with Ctrl held, cancelling the scroll then", async () => {
    const { store, saved } = await loadedStore([testWorkspace("a")]);
    const controls = useDashboardLayout(store);
    const plain = wheel(5, false);
    controls.handleWheel(plain);
    expect(plain.defaultPrevented).toBe(false);
    const down = wheel(5, true);
    controls.handleWheel(down);
    controls.handleWheel(wheel(0, true));
    await vi.waitFor(() => expect(saved()).toHaveLength(2));
    expect(down.defaultPrevented).toBe(true);
    expect(saved().map((w) => w.layout.zoom)).toEqual([0.9, 1]);
  });

  it("keeps a change in memory when the save fails", async () => {
    const { store, fake } = await loadedStore([testWorkspace("a")]);
    fake.on("save_workspace", () => {
      throw "disk full";
    });
    const controls = useDashboardLayout(store);
    await controls.updateLayout({ type: "free", gridSize: 40, snapToGrid: false, zoom: 1 });
    expect(store.activeWorkspace.value?.layout.type).toBe("free");
    expect(console.error).toHaveBeenCalledWith("Failed to update layout:", expect.anything());
  });

  it("remembers the grid lines in browser storage", async () => {
    const { store } = await loadedStore([testWorkspace("a")]);
    localStorage.setItem("showGrid", "yes");
    expect(useDashboardLayout(store).showGrid.value).toBe(false);
    localStorage.setItem("showGrid", "true");
    const controls = useDashboardLayout(store);
    expect(controls.showGrid.value).toBe(true);
    controls.toggleGrid();
    expect(localStorage.getItem("showGrid")).toBe("false");
  });
});

describe("canvas style", () => {
  it.each([
    {
      layout: { type: "grid", gridSize: 25 },
      showGrid: true,
      edit: true,
      lines: 24,
    },
    {
      layout: { type: "grid", gridSize: null },
      showGrid: true,
      edit: false,
      lines: 19,
    },
    {
      layout: { type: "free", gridSize: 25 },
      showGrid: true,
      edit: true,
      lines: null,
    },
    {
      layout: { type: "grid", gridSize: 25 },
      showGrid: false,
      edit: false,
      lines: null,
    },
  ])("$layout, grid shown $showGrid, edit $edit", ({ layout, showGrid, edit, lines }) => {
    const style = canvasStyle(layout, showGrid, edit);
    expect([style.borderWidth, style.borderStyle, style.borderColor]).toEqual(
      edit ? ["1px", "solid", "var(--warning)"] : ["0", "none", "transparent"],
    );
    if (lines === null) {
      expect(style.backgroundImage).toBe("none");
    } else {
      const g = lines + 1;
      const one = (deg: number) =>
        `repeating-linear-gradient(${deg}deg, transparent 0px, transparent ${lines}px, var(--border-light) ${lines}px, var(--border-light) ${g}px)`;
      expect(style.backgroundImage).toBe(`${one(0)}, ${one(90)}`);
    }
  });
});
