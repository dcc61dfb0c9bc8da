import { describe, expect, it } from "vitest";
import { quickAccessHeight } from "./sizing";

describe("the quick-access window height", () => {
  it.each([
    [0, false, 295],
    [0, true, 427],
    [1, false, 200],
    [2, false, 247],
    [3, false, 307],
    [3, true, 439],
    [12, false, 847],
  ])("%i items, anchor editor %s: %i pixels", (items, editor, height) => {
    expect(quickAccessHeight(items, editor)).toBe(height);
  });
});
