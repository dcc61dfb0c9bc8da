import { describe, expect, it } from "vitest";
import { testWidget } from "@/testing/dashboardStore";
import {
  contentExtent,
  draggedPosition,
  pointerDelta,
  resizeStart,
  resized,
  wheelFontSize,
  widgetStyle,
  type ResizeDirection,
} from "./widgetGeometry";

describe("widget style", () => {
  it("draws stored geometry in canvas units and leaves to the sheet what the widget does not name", () => {
    // The sheet's own values (no border, square corners, 14 px, stacked at 1), stored or absent,
    // are not repeated in the widget's style.
    for (const stored of [
      { zIndex: 0, appearance: { color: "red", backgroundColor: "blue" } },
      {
        zIndex: 1,
        appearance: {
          color: "red",
          backgroundColor: "blue",
          borderColor: "#123",
          borderWidth: 0,
          borderRadius: 0,
          fontSize: 14,
        },
      },
    ]) {
      const bare = testWidget("b", { position: { x: 10, y: 20 }, ...stored });
      expect(widgetStyle(bare, null), JSON.stringify(stored)).toEqual({
        left: "10px",
        top: "20px",
        width: "120px",
        height: "120px",
        backgroundColor: "blue",
        color: "red",
      });
    }
    const full = testWidget("f", {
      zIndex: 140,
      appearance: {
        color: "var(--text-primary)",
        backgroundColor: "#fff",
        borderColor: "#123",
        borderWidth: 2,
        borderRadius: 8,
        fontSize: 12,
        width: 100,
        height: 36,
      },
    });
    expect(widgetStyle(full, "#0f0")).toEqual({
      left: "0px",
      top: "0px",
      width: "100px",
      height: "36px",
      backgroundColor: "#0f0",
      color: "var(--text-primary)",
      borderColor: "#123",
      borderWidth: "2px",
      borderRadius: "8px",
      fontSize: "12px",
      zIndex: 140,
    });
  });
});

describe("content extent", () => {
  it("reaches the furthest right and bottom edges, a bare widget being 120 × 120", () => {
    const widgets = [
      testWidget("a", {
        position: { x: 300, y: 10 },
        appearance: { color: "a", backgroundColor: "b", width: 50, height: 20 },
      }),
      testWidget("b", {
        position: { x: 10, y: 400 },
        appearance: { color: "a", backgroundColor: "b" },
      }),
    ];
    expect(contentExtent(widgets)).toEqual({ width: 350, height: 520 });
    expect(contentExtent([])).toEqual({ width: 0, height: 0 });
  });
});

describe("drag", () => {
  it.each([
    {
      name: "unsnapped at zoom 2",
      start: { x: 50, y: 50 },
      from: { x: 0, y: 0 },
      to: { x: 31, y: -11 },
      zoom: 2,
      grid: null,
      at: { x: 65.5, y: 44.5 },
    },
    {
      name: "snapped",
      start: { x: 40, y: 40 },
      from: { x: 0, y: 0 },
      to: { x: 11, y: 9 },
      zoom: 1,
      grid: 20,
      at: { x: 60, y: 40 },
    },
    {
      name: "3 units on grid 20 stays put",
      start: { x: 40, y: 40 },
      from: { x: 5, y: 5 },
      to: { x: 8, y: 5 },
      zoom: 1,
      grid: 20,
      at: { x: 40, y: 40 },
    },
    {
      name: "never above or left of 0",
      start: { x: 10, y: 10 },
      from: { x: 0, y: 0 },
      to: { x: -50, y: -50 },
      zoom: 1,
      grid: null,
      at: { x: 0, y: 0 },
    },
    {
      name: "a widget left of 0 comes back to 0",
      start: { x: -30, y: 5 },
      from: { x: 0, y: 0 },
      to: { x: 1, y: 0 },
      zoom: 1,
      grid: null,
      at: { x: 0, y: 5 },
    },
  ])("$name", ({ start, from, to, zoom, grid, at }) => {
    expect(draggedPosition(start, pointerDelta(from, to, zoom), grid)).toEqual(at);
  });
});

describe("resize", () => {
  const start = { x: 100, y: 100, width: 100, height: 60 };
  it.each([
    {
      dir: "e",
      d: { x: 20.4, y: 99 },
      grid: null,
      size: { width: 120, height: 60 },
      position: null,
    },
    {
      dir: "se",
      d: { x: -500, y: -500 },
      grid: null,
      size: { width: 40, height: 30 },
      position: null,
    },
    {
      dir: "w",
      d: { x: 30, y: 0 },
      grid: null,
      size: { width: 70, height: 60 },
      position: { x: 130, y: 100 },
    },
    {
      dir: "w",
      d: { x: -150, y: 0 },
      grid: null,
      size: { width: 250, height: 60 },
      position: { x: -50, y: 100 },
    },
    {
      dir: "nw",
      d: { x: 500, y: 500 },
      grid: null,
      size: { width: 40, height: 30 },
      position: { x: 160, y: 130 },
    },
    {
      dir: "n",
      d: { x: 0, y: -10 },
      grid: 20,
      size: { width: 100, height: 80 },
      position: { x: 100, y: 100 },
    },
    {
      dir: "se",
      d: { x: -500, y: -500 },
      grid: 30,
      size: { width: 30, height: 30 },
      position: null,
    },
    {
      dir: "se",
      d: { x: -500, y: -500 },
      grid: 25,
      size: { width: 50, height: 25 },
      position: null,
    },
    {
      dir: "se",
      d: { x: -500, y: -500 },
      grid: 20,
      size: { width: 40, height: 40 },
      position: null,
    },
    { dir: "s", d: { x: 0, y: 0.6 }, grid: null, size: { width: 100, height: 61 }, position: null },
  ] as {
    dir: ResizeDirection;
    d: { x: number; y: number };
    grid: number | null;
    size: object;
    position: object | null;
  }[])("$dir by $d on grid $grid", ({ dir, d, grid, size, position }) => {
    const result = resized(dir, start, d, grid);
    expect(result.size).toEqual(size);
    expect(result.position).toEqual(position);
  });

  it("gives whole sizes at zoom 1.5 and starts a bare widget at 120 × 120", () => {
    const bare = testWidget("b", { appearance: { color: "a", backgroundColor: "b" } });
    const from = resizeStart(bare);
    expect(from).toEqual({ x: 0, y: 0, width: 120, height: 120 });
    expect(
      resized("se", from, pointerDelta({ x: 0, y: 0 }, { x: 10, y: 20 }, 1.5), null).size,
    ).toEqual({
      width: 127,
      height: 133,
    });
  });
});

describe("font size wheel", () => {
  it.each([
    [14, -1, 15],
    [14, 1, 13],
    [null, 0, 15],
    [72, -1, 72],
    [8, 1, 8],
  ])("size %s, deltaY %d → %d", (size, deltaY, next) => {
    expect(wheelFontSize(size, deltaY)).toBe(next);
  });
});
