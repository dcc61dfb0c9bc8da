import { mount } from "@vue/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { defineComponent, h } from "vue";
import { shadowVars, useWidgetShadows, type ShadowLookup } from "./useWidgetShadows";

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

  it("names each picture once in the canvas's sheet, never in a widget's own style", () => {
    const { shadows, unmount } = lookup();
    const plain = shadows(8, "plain");
    const pulse = shadows(8, "monitoring");
    expect(plain).not.toBeNull();
    expect(shadows(8, "plain")).toBe(plain);
    const rules = sheetText();
    expect(rules).toContain(`.${plain!.className}::after`);
    expect(rules).toContain(plain!.url);
    expect(rules).toContain(`.${pulse!.className} > .pulse-glow`);
    const vars = shadowVars(plain, "shadow", { width: 120, height: 120, border: 2 });
    expect(Object.values(vars ?? {}).join(" ")).not.toContain("url(");
    unmount();
    expect(sheetText()).not.toContain(plain!.className);
  });
});
