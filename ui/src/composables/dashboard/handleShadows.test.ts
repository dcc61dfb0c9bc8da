import { describe, expect, it } from "vitest";
import { HANDLE_BOXES, HANDLE_SHADOW_OUTSET, handleBorderImage } from "./handleShadows";

describe("handle shadow pictures", () => {
  it.each(
    Object.entries(HANDLE_BOXES).flatMap(([kind, box]) =>
      [1, 2].map((scale) => ({ kind, box, scale })),
    ),
  )("the $kind picture lands unscaled around its handle at scale $scale", ({ box, scale }) => {
    const value = handleBorderImage("blob:x", box, scale);
    const match = value.match(
      /^url\(blob:x\) ([\d.]+) ([\d.]+) \/ ([\d.]+)px ([\d.]+)px \/ ([\d.]+)px stretch$/,
    );
    expect(match).not.toBeNull();
    const [sliceY, sliceX, widthY, widthX, outset] = match!.slice(1).map(Number);
    expect(outset).toBe(HANDLE_SHADOW_OUTSET);
    // Two corner pieces cover the picture and the box with its outset, one picture pixel per
    // scale step of a CSS pixel.
    expect(2 * widthX).toBe(box.width + 2 * outset);
    expect(2 * widthY).toBe(box.height + 2 * outset);
    expect([sliceX, sliceY]).toEqual([widthX * scale, widthY * scale]);
  });
});
