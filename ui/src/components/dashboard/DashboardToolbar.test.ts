import { mount } from "@vue/test-utils";
import { describe, expect, it } from "vitest";
import { wheelEvent } from "@/testing/events";
import type { DashboardLayout } from "@/types/records";
import DashboardToolbar from "./DashboardToolbar.vue";

const grid = (over: Partial<DashboardLayout> = {}): DashboardLayout => ({
  type: "grid",
  gridSize: 20,
  snapToGrid: true,
  zoom: 1.25,
  ...over,
});

const byTitle = (wrapper: ReturnType<typeof mount>, title: string) =>
  wrapper.find(`[title="${title}"]`);

describe("DashboardToolbar", () => {
  it("sends whole layouts with one member changed", async () => {
    const layout = grid({ gridSize: 12 });
    const wrapper = mount(DashboardToolbar, { props: { layout } });
    await byTitle(wrapper, "Decrease Grid Size").trigger("click");
    await byTitle(wrapper, "Increase Grid Size").trigger("click");
    await byTitle(wrapper, "Toggle Snap to Grid").trigger("click");
    await byTitle(wrapper, "Switch to Free Mode").trigger("click");
    expect(wrapper.emitted("update:layout")).toEqual([
      [{ ...layout, gridSize: 10 }],
      [{ ...layout, gridSize: 17 }],
      [{ ...layout, snapToGrid: false }],
      [{ ...layout, type: "free" }],
    ]);
    expect(layout.gridSize).toBe(12);
  });

  it("steps the grid size and zoom on a wheel over their labels, within bounds", () => {
    const wrapper = mount(DashboardToolbar, { props: { layout: grid({ gridSize: 50 }) } });
    const up = wheelEvent(-1);
    wrapper.find(".grid-size").element.dispatchEvent(up);
    wrapper.find(".grid-size").element.dispatchEvent(wheelEvent(1));
    expect(up.defaultPrevented).toBe(true);
    expect(wrapper.emitted("update:layout")).toEqual([
      [grid({ gridSize: 50 })],
      [grid({ gridSize: 45 })],
    ]);
    wrapper.find(".zoom-level").element.dispatchEvent(wheelEvent(1));
    wrapper.find(".zoom-level").element.dispatchEvent(wheelEvent(0));
    expect(Object.keys(wrapper.emitted()).filter((k) => k.startsWith("zoom"))).toEqual([
      "zoom-out",
      "zoom-in",
    ]);
  });

  it("shows the zoom, the grid size, and the controls the layout allows", async () => {
    const wrapper = mount(DashboardToolbar, {
      props: { layout: grid({ gridSize: null }), showGrid: true },
    });
    expect(wrapper.find(".zoom-level").text()).toBe("125%");
    expect(wrapper.find(".grid-size").text()).toBe("20px");
    expect(byTitle(wrapper, "Toggle Snap to Grid").classes()).toContain("active");
    expect(byTitle(wrapper, "Hide Grid Lines").text()).toBe("Hide grid");
    expect(byTitle(wrapper, "Undo (Ctrl+Z)").attributes("disabled")).toBeDefined();
    await wrapper.setProps({ layout: grid({ type: "free" }), canUndo: true });
    expect(byTitle(wrapper, "Toggle Snap to Grid").exists()).toBe(false);
    expect(wrapper.find(".grid-size").exists()).toBe(false);
    expect(byTitle(wrapper, "Switch to Grid Mode").text()).toBe("Free");
    expect(byTitle(wrapper, "Undo (Ctrl+Z)").attributes("disabled")).toBeUndefined();
    await wrapper.setProps({ layout: grid({ snapToGrid: false }) });
    expect(wrapper.find(".grid-size").exists()).toBe(false);
  });

  it.each([
    ["Add Widget (N)", "add-widget"],
    ["Widget Templates", "open-templates"],
    ["Themes", "open-themes"],
    ["Zoom In (+)", "zoom-in"],
    ["Zoom Out (-)", "zoom-out"],
    ["Reset Zoom (0)", "zoom-reset"],
    ["Show Grid Lines", "toggle-grid"],
  ])("%s asks for %s", async (title, event) => {
    const wrapper = mount(DashboardToolbar, { props: { layout: grid(), canRedo: true } });
    await byTitle(wrapper, title).trigger("click");
    expect(wrapper.emitted(event)).toHaveLength(1);
  });
});
