import { mount } from "@vue/test-utils";
import { describe, expect, it } from "vitest";
import type { WidgetAppearance } from "@/types";
import PreviewPanel from "./PreviewPanel.vue";
import { getIconComponent } from "./iconMap";
import { previewStyle } from "@/composables/shared/previewStyle";

const base: WidgetAppearance = { color: "var(--text-primary)", backgroundColor: "#112233" };

describe("widget preview", () => {
  it.each([
    [
      "bare",
      {},
      {
        border: "0px solid transparent",
        borderRadius: "0px",
        width: "120px",
        height: "120px",
        fontSize: "14px",
      },
    ],
    [
      "zeros",
      { width: 0, height: 0, fontSize: 0, borderRadius: 0, borderWidth: 0 },
      {
        border: "0px solid transparent",
        borderRadius: "0px",
        width: "120px",
        height: "120px",
        fontSize: "14px",
      },
    ],
    [
      "nulls",
      { width: null, borderColor: null, borderWidth: null, borderRadius: null },
      { border: "0px solid transparent", borderRadius: "0px", width: "120px" },
    ],
    [
      "set",
      {
        width: 200,
        height: 40,
        fontSize: 16,
        borderRadius: 8,
        borderWidth: 2,
        borderColor: "var(--accent-primary)",
      },
      {
        border: "2px solid var(--accent-primary)",
        borderRadius: "8px",
        width: "200px",
        height: "40px",
        fontSize: "16px",
      },
    ],
  ])("draws a %s appearance", (_case, members, expected) => {
    expect(previewStyle({ ...base, ...members })).toMatchObject({
      background: "#112233",
      color: "var(--text-primary)",
      ...expected,
    });
  });

  it("shows the icon's glyph, or its name when the map has none, then the name", () => {
    const drawn = mount(PreviewPanel, {
      props: { widgetName: "Deploy", appearance: { ...base, icon: "Rocket" }, getIconComponent },
    });
    expect(drawn.find("svg").classes()).toContain("lucide-rocket");
    expect(drawn.find("svg").attributes("width")).toBe("18");
    expect(drawn.find(".preview-name").text()).toBe("Deploy");

    const unknown = mount(PreviewPanel, {
      props: { widgetName: "", appearance: { ...base, icon: "rocket" }, getIconComponent },
    });
    expect(unknown.find("svg").exists()).toBe(false);
    expect(unknown.find(".preview-icon-text").text()).toBe("rocket");
    expect(unknown.find(".preview-name").exists()).toBe(false);
  });
});
