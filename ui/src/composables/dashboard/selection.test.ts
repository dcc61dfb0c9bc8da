import { describe, expect, it } from "vitest";
import { ref } from "vue";
import { testWidget } from "@/testing/dashboardStore";
import { isWidgetInSelection, selectByClick, useSelectionBox } from "./selection";

const flags = (widgets: { selected?: boolean }[]) => widgets.map((w) => Boolean(w.selected));

describe("selection by click", () => {
  it.each([
    {
      name: "plain press selects only it",
      start: [true, false, false],
      press: 1,
      mods: {},
      flags: [false, true, false],
      current: "w1",
    },
    {
      name: "pressing a flagged widget keeps the group",
      start: [true, true, false],
      press: 1,
      mods: {},
      flags: [true, true, false],
      current: null,
    },
    {
      name: "Ctrl flips its flag, current unchanged",
      start: [true, false, false],
      press: 2,
      mods: { ctrlKey: true },
      flags: [true, false, true],
      current: null,
    },
    {
      name: "Meta flips a flag off",
      start: [true, true, false],
      press: 0,
      mods: { metaKey: true },
      flags: [false, true, false],
      current: null,
    },
  ])("$name", ({ start, press, mods, flags: expected, current }) => {
    const widgets = start.map((selected, i) => testWidget(`w${i}`, { selected }));
    const selectedWidgetId = ref<string | null>(null);
    selectByClick(
      widgets,
      `w${press}`,
      { ctrlKey: false, metaKey: false, ...mods },
      selectedWidgetId,
    );
    expect(flags(widgets)).toEqual(expected);
    expect(selectedWidgetId.value).toBe(current);
  });
});

describe("rubber band", () => {
  const square = testWidget("s", {
    position: { x: 100, y: 100 },
    appearance: { color: "w", backgroundColor: "k", width: 50, height: 50 },
  });
  it.each([
    {
      name: "inside the covered content pixels at zoom 2",
      rect: { left: 250, top: 250, width: 10, height: 10 },
      inside: true,
    },
    {
      name: "touching the left edge",
      rect: { left: 150, top: 210, width: 50, height: 5 },
      inside: true,
    },
    {
      name: "touching the bottom edge",
      rect: { left: 210, top: 300, width: 5, height: 40 },
      inside: true,
    },
    {
      name: "just left of it",
      rect: { left: 150, top: 210, width: 49.5, height: 5 },
      inside: false,
    },
    { name: "just below it", rect: { left: 210, top: 300.5, width: 5, height: 40 }, inside: false },
  ])("$name: $inside", ({ rect, inside }) => {
    expect(isWidgetInSelection(square, 2, rect)).toBe(inside);
  });

  it("a widget without a size is 120 units square", () => {
    const bare = testWidget("b", { appearance: { color: "w", backgroundColor: "k" } });
    expect(isWidgetInSelection(bare, 1, { left: 120, top: 120, width: 1, height: 1 })).toBe(true);
    expect(isWidgetInSelection(bare, 1, { left: 121, top: 0, width: 1, height: 1 })).toBe(false);
  });

  it("clears the flags at the start, flags what it covers while moving, keeps them at the end", () => {
    const widgets = [
      testWidget("a", { position: { x: 0, y: 0 }, selected: true }),
      testWidget("b", { position: { x: 300, y: 0 } }),
      testWidget("c", { position: { x: 600, y: 400 } }),
    ];
    const band = useSelectionBox(
      () => widgets,
      () => 1,
    );
    band.startSelection({ x: 450, y: 60 });
    expect(flags(widgets)).toEqual([false, false, false]);
    band.updateSelection({ x: 50, y: 10 });
    expect(band.selectionRect.value).toEqual({ left: 50, top: 10, width: 400, height: 50 });
    expect(flags(widgets)).toEqual([true, true, false]);
    band.endSelection();
    expect(band.selectionRect.value).toBeNull();
    band.updateSelection({ x: 700, y: 500 });
    expect(flags(widgets)).toEqual([true, true, false]);
  });
});
