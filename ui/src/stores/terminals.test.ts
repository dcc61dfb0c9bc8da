import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { TERMINAL_POSITIONS_KEY } from "@/composables/terminal/terminalGeometry";
import { createTerminals, FIRST_TERMINAL_Z } from "./terminals";

const stored = () => JSON.parse(localStorage.getItem(TERMINAL_POSITIONS_KEY) ?? "null");
const geometry = (x: number, y: number, width = 800, height = 600) => ({
  position: { x, y },
  size: { width, height },
});

describe("terminal windows", () => {
  let view = { width: 1600, height: 1000 };
  const make = () => createTerminals({ view: () => view });

  beforeEach(() => {
    localStorage.clear();
    view = { width: 1600, height: 1000 };
  });
  afterEach(() => vi.restoreAllMocks());

  it("opens windows down the cascade with the default size, each above the last", () => {
    const t = make();
    const ids = ["a", "b", "c"].map((w) => t.openTerminal(w, `Widget ${w}`));
    expect(new Set(ids).size).toBe(3);
    expect(t.terminals.value.map((s) => [s.widgetId, s.position, s.size, s.zIndex])).toEqual([
      ["a", { x: 100, y: 100 }, { width: 800, height: 600 }, FIRST_TERMINAL_Z],
      ["b", { x: 130, y: 130 }, { width: 800, height: 600 }, FIRST_TERMINAL_Z + 1],
      ["c", { x: 160, y: 160 }, { width: 800, height: 600 }, FIRST_TERMINAL_Z + 2],
    ]);
    expect(t.getTerminal(ids[1])).toMatchObject({
      id: ids[1],
      sessionId: ids[1],
      widgetName: "Widget b",
      isMinimized: false,
    });
    expect(ids[0]).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
  });

  it("stores exactly the open windows at each move or resize", () => {
    const t = make();
    const a = t.openTerminal("a", "A");
    const b = t.openTerminal("b", "B");
    t.updateTerminalPosition(a, { x: 5, y: 6 });
    t.updateTerminalSize(b, { width: 500, height: 400 });
    expect(stored()).toEqual({ a: geometry(5, 6), b: geometry(130, 130, 500, 400) });

    t.closeTerminal(a);
    expect(stored()).toEqual({ a: geometry(5, 6), b: geometry(130, 130, 500, 400) });
    t.updateTerminalPosition(b, { x: 20, y: 30 });
    expect(stored()).toEqual({ b: geometry(20, 30, 500, 400) });

    // A widget dropped from the storage opens at the default place counted from the others.
    expect(t.getTerminal(t.openTerminal("a", "A"))).toMatchObject(geometry(130, 130));
  });

  it("replaces a widget's open window, restoring its stored geometry or the cascade place", () => {
    const t = make();
    const first = t.openTerminal("a", "A");
    t.openTerminal("b", "B");
    const second = t.openTerminal("a", "A renamed");
    expect(t.getTerminal(first)).toBeUndefined();
    expect(t.terminals.value.map((s) => s.widgetId)).toEqual(["b", "a"]);
    expect(t.getTerminal(second)).toMatchObject({ widgetName: "A renamed", ...geometry(130, 130) });

    t.updateTerminalPosition(second, { x: 300, y: 200 });
    const third = t.openTerminal("a", "A");
    expect(t.getTerminal(third)).toMatchObject(geometry(300, 200));
  });

  it.each([
    ["inside the view, unchanged", geometry(40, 50, 500, 400), geometry(40, 50, 500, 400)],
    ["left of and above the view", geometry(-300, -20, 500, 400), geometry(0, 0, 500, 400)],
    [
      "beyond the right and bottom edges",
      geometry(1500, 950, 500, 400),
      geometry(1100, 600, 500, 400),
    ],
    ["larger than the view", geometry(10, 10, 2400, 1800), geometry(0, 0, 1600, 1000)],
  ])("restores a stored geometry %s", (_, saved, restored) => {
    localStorage.setItem(TERMINAL_POSITIONS_KEY, JSON.stringify({ w: saved }));
    const t = make();
    expect(t.getTerminal(t.openTerminal("w", "W"))).toMatchObject(restored);
  });

  it("leaves a stored geometry as it is while the view has no size", () => {
    view = { width: 0, height: 0 };
    localStorage.setItem(TERMINAL_POSITIONS_KEY, JSON.stringify({ w: geometry(-300, 9000) }));
    const t = make();
    expect(t.getTerminal(t.openTerminal("w", "W"))).toMatchObject(geometry(-300, 9000));
  });

  it.each([
    ["text that is no JSON", "{", true],
    ["a list", "[]", true],
    ["a member without numbers", JSON.stringify({ w: { position: { x: "1", y: 2 } } }), false],
  ])("opens at the default place when the storage holds %s", (_, text, logged) => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    localStorage.setItem(TERMINAL_POSITIONS_KEY, text);
    const t = make();
    expect(t.getTerminal(t.openTerminal("w", "W"))).toMatchObject(geometry(100, 100));
    if (logged)
      expect(error).toHaveBeenCalledWith("Failed to parse terminal positions:", expect.anything());
    else expect(error).not.toHaveBeenCalled();
  });

  it("minimizes, raises, and ignores session ids that are not open", () => {
    const t = make();
    const a = t.openTerminal("a", "A");
    const b = t.openTerminal("b", "B");
    t.toggleMinimize(a);
    expect(t.getTerminal(a)?.isMinimized).toBe(true);
    t.toggleMinimize(a);
    expect(t.getTerminal(a)?.isMinimized).toBe(false);
    t.bringToFront(a);
    expect(t.getTerminal(a)!.zIndex).toBeGreaterThan(t.getTerminal(b)!.zIndex);

    const before = JSON.stringify(t.terminals.value);
    for (const op of [
      () => t.closeTerminal("nope"),
      () => t.toggleMinimize("nope"),
      () => t.bringToFront("nope"),
      () => t.updateTerminalPosition("nope", { x: 1, y: 1 }),
      () => t.updateTerminalSize("nope", { width: 1, height: 1 }),
    ])
      op();
    expect(JSON.stringify(t.terminals.value)).toBe(before);
    expect(localStorage.getItem(TERMINAL_POSITIONS_KEY)).toBeNull();
  });
});
