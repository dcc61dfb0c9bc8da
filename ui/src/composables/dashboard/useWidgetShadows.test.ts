import { mount } from "@vue/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { defineComponent, h } from "vue";
import { shadowFits, useWidgetShadows, type ShadowLookup } from "./useWidgetShadows";

// happy-dom draws nothing: a canvas whose picture is a fixed PNG stands in.
function fakeCanvas(): void {
  const context = new Proxy({}, { get: () => () => undefined });
  vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockReturnValue(
    context as unknown as CanvasRenderingContext2D,
  );
  vi.spyOn(HTMLCanvasElement.prototype, "toDataURL").mockReturnValue(
    "data:image/png;base64,iVBORw0KGgo=",
  );
  let made = 0;
  vi.spyOn(URL, "createObjectURL").mockImplementation(() => `blob:test/${++made}`);
  vi.spyOn(URL, "revokeObjectURL").mockImplementation(() => {});
}

function lookup(): { shadows: ShadowLookup; unmount: () => void } {
  let shadows: ShadowLookup | undefined;
  const wrapper = mount(
    defineComponent({
      setup() {
        shadows = useWidgetShadows();
        return () => h("div");
      },
    }),
  );
  return { shadows: shadows!, unmount: () => wrapper.unmount() };
}

const sheetText = () =>
  Array.from(document.querySelectorAll("style"))
    .flatMap((style) => Array.from(style.sheet?.cssRules ?? []))
    .map((rule) => rule.cssText)
    .join("\n");

describe("widget shadow pictures", () => {
  beforeEach(() => {
    fakeCanvas();
    document.documentElement.style.setProperty("--shadow-md", "0 4px 6px #0000001a");
    document.documentElement.style.setProperty("--accent-primary", "#3b82f6");
  });
  afterEach(() => {
    document.documentElement.removeAttribute("style");
    vi.restoreAllMocks();
  });

  it("names each picture and its place once in the canvas's sheet, per border width", () => {
    const { shadows, unmount } = lookup();
    const plain = shadows(8, "plain", 2);
    const pulse = shadows(8, "monitoring", 2);
    expect(plain).not.toBeNull();
    expect(shadows(8, "plain", 2)).toBe(plain);
    // Another border is another place around the widget for the same picture.
    const thick = shadows(8, "plain", 6);
    expect(thick!.className).not.toBe(plain!.className);
    expect(thick!.url).toBe(plain!.url);
    const rules = sheetText();
    const { outset, slice } = plain!.slices;
    expect(rules).toContain(`.${plain!.className}::after`);
    expect(rules).toContain(plain!.url);
    expect(rules).toContain(`inset: ${-(outset + 2)}px`);
    expect(rules).toContain(`inset: ${-(outset + 6)}px`);
    expect(rules).toContain(`border-width: ${slice}px`);
    expect(rules).toContain(`.${pulse!.className} > .pulse-glow`);
    expect(shadowFits(plain, 120, 120)).toBe(true);
    expect(shadowFits(plain, 120, 1)).toBe(false);
    expect(shadowFits(null, 120, 120)).toBe(false);
    unmount();
    expect(sheetText()).not.toContain(plain!.className);
    expect(sheetText()).not.toContain(thick!.className);
  });
});
