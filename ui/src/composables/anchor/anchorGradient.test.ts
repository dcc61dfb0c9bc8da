import { describe, expect, it } from "vitest";
import { previewGradient } from "./anchorGradient";

describe("anchor preview gradient", () => {
  it.each([
    ["#ff0000", "top", "to bottom", "#ff0000"],
    ["#ff0000", "bottom", "to top", "#ff0000"],
    ["red", "left", "to right", "red"],
    ["red", "right", "to left", "red"],
    ["", "top", "to bottom", "var(--accent-primary)"],
    ["blue", "sideways", "to bottom", "blue"],
  ])("%s on %s runs %s", (color, edge, direction, used) => {
    expect(previewGradient(color, edge)).toBe(
      `linear-gradient(${direction}, color-mix(in srgb, ${used} 100%, transparent) 0%, ` +
        `color-mix(in srgb, ${used} 60%, transparent) 100%)`,
    );
  });
});
