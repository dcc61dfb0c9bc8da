import { describe, expect, it } from "vitest";
import { parseShadows, shadowSlices, slicesFit } from "./shadowSlices";

describe("shadow slices", () => {
  it.each([
    {
      value: "rgba(0, 0, 0, 0.1) 0px 4px 6px -1px, rgba(0, 0, 0, 0.1) 0px 2px 4px -1px",
      layers: [
        { colour: "rgba(0, 0, 0, 0.1)", x: 0, y: 4, blur: 6, spread: -1 },
        { colour: "rgba(0, 0, 0, 0.1)", x: 0, y: 2, blur: 4, spread: -1 },
      ],
    },
    {
      value: "0 2px 4px rgba(0, 0, 0, 0.08)",
      layers: [{ colour: "rgba(0, 0, 0, 0.08)", x: 0, y: 2, blur: 4, spread: 0 }],
    },
    {
      value: "#3b82f680 0px 0px 12px",
      layers: [{ colour: "#3b82f680", x: 0, y: 0, blur: 12, spread: 0 }],
    },
    { value: "none", layers: null },
    { value: "", layers: null },
    { value: "rgb(0, 0, 0) 0px 2px 4px 0px inset", layers: null },
    { value: "rgb(0, 0, 0) 2px", layers: null },
    { value: "red blue 1px 2px", layers: null },
  ])("reads $value", ({ value, layers }) => {
    expect(parseShadows(value)).toEqual(layers);
  });

  it("reaches as far as the farthest layer outside and inside, plus the corner", () => {
    const layers = parseShadows("rgba(0, 0, 0, 0.1) 0px 4px 6px -1px, rgba(0, 0, 0, 0.1) 0px 2px")!;
    // 9 for the blur of 6, 4 down, 1 in: 12 out, 14 in.
    expect(shadowSlices(layers, 0)).toEqual({ outset: 12, slice: 26, size: 53 });
    expect(shadowSlices(layers, 8)).toEqual({ outset: 12, slice: 34, size: 69 });
    // A spread larger than the reach leaves nothing outside but still counts inside.
    expect(shadowSlices([{ colour: "red", x: 0, y: 0, blur: 0, spread: -3 }], 0)).toEqual({
      outset: 0,
      slice: 3,
      size: 7,
    });
  });

  it("fits a box only when both inside runs have room", () => {
    const slices = shadowSlices(parseShadows("rgba(0, 0, 0, 0.1) 0px 4px 6px -1px")!, 0);
    expect(slicesFit(slices, 28, 28)).toBe(true);
    expect(slicesFit(slices, 27, 100)).toBe(false);
    expect(slicesFit(slices, 100, 27)).toBe(false);
  });
});
