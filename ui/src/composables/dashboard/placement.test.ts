import { describe, expect, it } from "vitest";
import type { DashboardLayout } from "@/types/records";
import { dropPlacement, editorPlacement, templatePlacement } from "./placement";

const view = (over: Partial<Record<string, number>> = {}) => ({
  left: 0,
  top: 40,
  width: 1000,
  height: 600,
  scrollLeft: 0,
  scrollTop: 0,
  ...over,
});
const grid = (over: Partial<DashboardLayout> = {}): DashboardLayout => ({
  type: "grid",
  gridSize: 20,
  snapToGrid: true,
  zoom: 1,
  ...over,
});

describe("new widget placement", () => {
  it.each([
    {
      name: "editor: at the menu point in canvas units, snapped",
      place: () =>
        editorPlacement(
          { layout: grid({ zoom: 2 }), view: view({ scrollLeft: 50 }), count: 0, size: {} },
          { x: 215, y: 250 },
        ),
      expected: { x: 140, y: 100 },
    },
    {
      name: "editor: centred on the visible part, snapped",
      place: () =>
        editorPlacement(
          { layout: grid(), view: view({ scrollTop: 35 }), count: 3, size: {} },
          null,
        ),
      expected: { x: 440, y: 280 },
    },
    {
      name: "editor: centred for its own size and zoom, unsnapped when snapping is off",
      place: () =>
        editorPlacement(
          {
            layout: grid({ zoom: 2, snapToGrid: false }),
            view: view({ scrollLeft: 100 }),
            count: 0,
            size: { width: 50, height: 30 },
          },
          null,
        ),
      expected: { x: 275, y: 135 },
    },
    {
      name: "editor: a canvas smaller than the widget keeps it at 0",
      place: () =>
        editorPlacement(
          { layout: grid(), view: view({ width: 100, height: 80 }), count: 0, size: {} },
          null,
        ),
      expected: { x: 0, y: 0 },
    },
    {
      name: "editor without a canvas: the sixth cell of the cascade, second row",
      place: () =>
        editorPlacement(
          { layout: grid({ gridSize: 10 }), view: null, count: 6, size: {} },
          { x: 5, y: 5 },
        ),
      expected: { x: 150, y: 150 },
    },
    {
      name: "editor without a canvas, absent grid size counts as 20",
      place: () =>
        editorPlacement({ layout: grid({ gridSize: null }), view: null, count: 4, size: {} }, null),
      expected: { x: 640, y: 0 },
    },
    {
      name: "template: at zoom 1 on 1000 × 600 scrolled to the top left, not snapped",
      place: () => templatePlacement({ layout: grid(), view: view(), count: 0, size: {} }),
      expected: { x: 440, y: 240 },
    },
    {
      name: "template: its own size, scrolled, at zoom 0.5",
      place: () =>
        templatePlacement({
          layout: grid({ zoom: 0.5 }),
          view: view({ scrollLeft: 20, scrollTop: 10 }),
          count: 0,
          size: { width: 120, height: 36 },
        }),
      expected: { x: 980, y: 602 },
    },
    {
      name: "template without a canvas: the cascade",
      place: () => templatePlacement({ layout: grid(), view: null, count: 7, size: {} }),
      expected: { x: 320, y: 160 },
    },
    {
      name: "drop: the point in canvas units, snapped, not raised to 0",
      place: () => dropPlacement(grid({ zoom: 1.5 }), view({ scrollLeft: 30 }), { x: -75, y: 100 }),
      expected: { x: -20, y: 40 },
    },
    {
      name: "drop without snapping keeps the exact point",
      place: () => dropPlacement(grid({ snapToGrid: false }), view(), { x: 333, y: 77 }),
      expected: { x: 333, y: 37 },
    },
  ])("$name", ({ place, expected }) => {
    const point = place();
    expect({ x: point.x + 0, y: point.y + 0 }).toEqual(expected);
  });
});
