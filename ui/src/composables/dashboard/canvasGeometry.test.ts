import { describe, expect, it } from "vitest";
import {
  clientToCanvas,
  clientToContent,
  gridSizeDown,
  gridSizeOf,
  gridSizeUp,
  snap,
  snapGridOf,
  wheelGridSize,
  wheelZoom,
  zoomLabel,
  zoomOf,
  zoomedIn,
  zoomedOut,
} from "./canvasGeometry";

function repeat(step: (z: number) => number, times: number, start = 1): number {
  let value = start;
  for (let i = 0; i < times; i++) value = step(value);
  return value;
}

describe("zoom", () => {
  it.each([
    {
      name: "two steps up keep the double-precision sum",
      value: repeat(zoomedIn, 2),
      expected: 1.2000000000000002,
    },
    { name: "up stops at 2", value: repeat(zoomedIn, 15), expected: 2 },
    { name: "five steps down", value: repeat(zoomedOut, 5), expected: 0.5000000000000001 },
    { name: "a sixth step down is exactly the floor", value: repeat(zoomedOut, 6), expected: 0.5 },
    { name: "wheel towards the user zooms out", value: wheelZoom(1, 3), expected: 0.9 },
    { name: "wheel away zooms in", value: wheelZoom(1, -3), expected: 1.1 },
    { name: "a sideways wheel (deltaY 0) zooms in", value: wheelZoom(1, 0), expected: 1.1 },
    { name: "wheel clamps at the floor", value: wheelZoom(0.5, 1), expected: 0.5 },
    { name: "wheel clamps at the ceiling", value: wheelZoom(2, -1), expected: 2 },
  ])("$name", ({ value, expected }) => {
    expect(value).toBe(expected);
  });

  it.each([
    [{ type: "grid", zoom: 1.25 }, 1.25, "125%"],
    [{ type: "grid", zoom: 1.2000000000000002 }, 1.2000000000000002, "120%"],
    [{ type: "grid", zoom: 0.5000000000000001 }, 0.5000000000000001, "50%"],
    [{ type: "grid", zoom: null }, 1, "100%"],
    [{ type: "grid", zoom: 0 }, 1, "100%"],
    [{ type: "grid" }, 1, "100%"],
    [null, 1, "100%"],
  ])("layout %j reads as zoom %d, label %s", (layout, zoom, label) => {
    expect(zoomOf(layout)).toBe(zoom);
    expect(zoomLabel(layout)).toBe(label);
  });
});

describe("grid", () => {
  it.each([
    { name: "plus", step: gridSizeUp, from: 20, to: 25 },
    { name: "plus stays at 50", step: gridSizeUp, from: 50, to: 50 },
    { name: "minus stays at 10", step: gridSizeDown, from: 10, to: 10 },
    { name: "off-step minus clamps to 10", step: gridSizeDown, from: 12, to: 10 },
    { name: "off-step plus stays off the steps", step: gridSizeUp, from: 12, to: 17 },
    { name: "wheel down steps down", step: (s: number) => wheelGridSize(s, 1), from: 20, to: 15 },
    { name: "wheel up at 50 stays", step: (s: number) => wheelGridSize(s, -1), from: 50, to: 50 },
  ])("$name: $from → $to", ({ step, from, to }) => {
    expect(step(from)).toBe(to);
  });

  it.each([
    { layout: { type: "grid", gridSize: 30, snapToGrid: true }, size: 30, snapTo: 30 },
    { layout: { type: "free", gridSize: 30, snapToGrid: true }, size: 30, snapTo: 30 },
    { layout: { type: "grid", gridSize: 30, snapToGrid: false }, size: 30, snapTo: null },
    { layout: { type: "grid", gridSize: 30, snapToGrid: null }, size: 30, snapTo: null },
    { layout: { type: "grid", gridSize: null, snapToGrid: true }, size: 20, snapTo: null },
    { layout: { type: "grid", gridSize: 0, snapToGrid: true }, size: 0, snapTo: null },
  ])("layout $layout: size $size, snaps to $snapTo", ({ layout, size, snapTo }) => {
    expect(gridSizeOf(layout)).toBe(size);
    expect(snapGridOf(layout)).toBe(snapTo);
  });

  it.each([
    [29, 20, 20],
    [30, 20, 40],
    [31, 20, 40],
    [9.9, 20, 0],
    [-10, 20, -0],
    [-11, 20, -20],
    [137, 25, 125],
    [137.5, 25, 150],
  ])("snap(%d, %d) = %d", (value, grid, expected) => {
    expect(snap(value, grid)).toBe(expected);
  });
});

describe("pointer conversion", () => {
  const view = { left: 10, top: 50, width: 800, height: 600, scrollLeft: 100, scrollTop: 40 };
  it("takes the canvas box and scroll into account, and the zoom only for canvas units", () => {
    expect(clientToContent({ x: 110, y: 150 }, view)).toEqual({ x: 200, y: 140 });
    expect(clientToCanvas({ x: 110, y: 150 }, view, 2)).toEqual({ x: 100, y: 70 });
  });
});
