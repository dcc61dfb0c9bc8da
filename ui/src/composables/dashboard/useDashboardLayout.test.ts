import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { loadedStore, testWorkspace } from "@/testing/dashboardStore";
import { removeFakeBridge } from "@/testing/fakeBridge";
import { wheelEvent as wheel } from "@/testing/events";
import { canvasStyle, SAVE_WITHOUT_FRAME_MS, useDashboardLayout } from "./useDashboardLayout";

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
    expect(down.defaultPrevented).toBe(true);
    await vi.waitFor(() => expect(saved()).toHaveLength(1));
    controls.handleWheel(wheel(0, true));
    await vi.waitFor(() => expect(saved()).toHaveLength(2));
    expect(saved().map((w) => w.layout.zoom)).toEqual([0.9, 1]);
  });

  it("shows a step at once and saves it in the task after the frame, once for a frame's steps", async () => {
    const { store, saved } = await loadedStore([testWorkspace("a")]);
    const frames: FrameRequestCallback[] = [];
    vi.spyOn(window, "requestAnimationFrame").mockImplementation((callback) => {
      frames.push(callback);
      return frames.length;
    });
    const controls = useDashboardLayout(store);
    const steps = [controls.zoomIn(), controls.zoomIn(), controls.zoomIn()];
    expect(store.activeWorkspace.value?.layout.zoom).toBe(1.3000000000000003);
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(saved()).toHaveLength(0);
    frames.splice(0).forEach((frame) => frame(performance.now()));
    // Drawing comes first: the save is made in a task after the frame's.
    expect(saved()).toHaveLength(0);
    await Promise.all(steps);
    expect(saved().map((w) => w.layout.zoom)).toEqual([1.3000000000000003]);
  });

  it("saves a step when no frame comes, as in a hidden page", async () => {
    vi.useFakeTimers();
    const { store, saved } = await loadedStore([testWorkspace("a")]);
    vi.spyOn(window, "requestAnimationFrame").mockImplementation(() => 1);
    const step = useDashboardLayout(store).zoomOut();
    await vi.advanceTimersByTimeAsync(SAVE_WITHOUT_FRAME_MS - 1);
    expect(saved()).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    await step;
    expect(saved().map((w) => w.layout.zoom)).toEqual([0.9]);
    vi.useRealTimers();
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
