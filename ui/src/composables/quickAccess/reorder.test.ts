import { describe, expect, it } from "vitest";
import { dropIndex, dropLines, moveItem, positionIn, type DragState } from "./reorder";

describe("dropping a dragged item", () => {
  it.each([
    // from, onto, position, index taken
    [0, 2, "after", 2],
    [3, 1, "after", 2],
    [0, 2, "before", 1],
    [3, 1, "before", 1],
  ] as const)("from %i onto %i, %s, lands at %i", (from, onto, position, index) => {
    expect(dropIndex(from, onto, position)).toBe(index);
  });

  it.each([
    { from: 0, onto: 2, position: "after", result: "BCAD" },
    { from: 3, onto: 1, position: "before", result: "ADBC" },
    { from: 0, onto: 1, position: "before", result: "ABCD" },
    { from: 1, onto: 0, position: "before", result: "BACD" },
    { from: 2, onto: 3, position: "after", result: "ABDC" },
    { from: 3, onto: 0, position: "after", result: "ADBC" },
  ] as const)("moves $from onto the $position half of $onto: $result", (c) => {
    expect(moveItem([..."ABCD"], c.from, c.onto, c.position)?.join("")).toBe(c.result);
  });

  it("moves nothing onto the dragged item itself", () => {
    expect(moveItem([..."ABCD"], 2, 2, "after")).toBeNull();
  });

  it("takes the upper half as before, the middle and below as after", () => {
    const rect = { top: 100, height: 60 };
    expect(positionIn(129, rect)).toBe("before");
    expect(positionIn(130, rect)).toBe("after");
    expect(positionIn(159, rect)).toBe("after");
  });
});

describe("drop lines", () => {
  const lines = (drag: DragState, count = 4) =>
    Array.from({ length: count }, (_, i) => {
      const l = dropLines(i, drag);
      return (l.above ? "^" : "") + (l.below ? "v" : "") || ".";
    }).join(" ");

  it.each<[DragState, string]>([
    [{ dragged: 3, over: 1, position: "after" }, ". v . ."],
    [{ dragged: 3, over: 1, position: "before" }, "v . . ."],
    [{ dragged: 3, over: 0, position: "before" }, "^ . . ."],
    [{ dragged: 1, over: 2, position: "before" }, ". . . ."],
    [{ dragged: 0, over: 0, position: "after" }, ". . . ."],
    [{ dragged: 0, over: null, position: "after" }, ". . . ."],
  ])("%o shows %s", (drag, shown) => {
    expect(lines(drag)).toBe(shown);
  });
});
