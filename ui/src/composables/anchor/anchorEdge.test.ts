import { describe, expect, it } from "vitest";
import { nearestEdge, storedEdge } from "./anchorEdge";

describe("nearest screen edge", () => {
  it.each([
    ["near the top", 960, 5, 1920, 1080, "top", 0.5],
    ["near the bottom", 480, 1070, 1920, 1080, "bottom", 0.25],
    ["near the left", 3, 270, 1920, 1080, "left", 0.25],
    ["near the right", 1915, 540, 1920, 1080, "right", 0.5],
    ["the centre of a square screen goes to the top", 500, 500, 1000, 1000, "top", 0.5],
    [
      "a corner tie between bottom and right goes to the bottom",
      990,
      990,
      1000,
      1000,
      "bottom",
      0.99,
    ],
  ])("%s", (_name, x, y, w, h, edge, percent) => {
    expect(nearestEdge(x, y, w, h)).toEqual({ edge, positionPercent: percent });
  });

  it("reads a stored edge as the native side does", () => {
    expect(["left", "right", "bottom", "top", "LEFT", ""].map(storedEdge)).toEqual([
      "left",
      "right",
      "bottom",
      "top",
      "top",
      "top",
    ]);
  });
});
