import { mount } from "@vue/test-utils";
import { describe, expect, it, vi } from "vitest";
import { markRaw } from "vue";
import { Pencil } from "lucide-vue-next";
import ContextMenu from "./ContextMenu.vue";
import { menuSeparator, type ContextMenuItem } from "@/composables/shared/contextMenuItem";

function mountMenu(items: ContextMenuItem[]) {
  return mount(ContextMenu, { props: { items, x: 1900, y: 1070 }, attachTo: document.body });
}

describe("ContextMenu", () => {
  it("draws each item with its classes and icon, fixed at the point without edge correction", () => {
    const wrapper = mountMenu([
      { label: "Edit", icon: markRaw(Pencil) },
      { label: "Text", icon: "★" },
      menuSeparator(),
      { label: "Delete", danger: true },
      { label: "Paste", disabled: true },
    ]);
    const root = wrapper.find(".context-menu");
    expect(root.attributes("style")).toContain("left: 1900px");
    expect(root.attributes("style")).toContain("top: 1070px");
    const rows = wrapper.findAll(".menu-item");
    expect(rows.map((r) => r.classes().filter((c) => c !== "menu-item"))).toEqual([
      [],
      [],
      ["separator"],
      ["danger"],
      ["disabled"],
    ]);
    expect(rows[0].find(".menu-icon svg").exists()).toBe(true);
    expect(rows[1].find(".menu-icon").text()).toBe("★");
    expect(rows.map((r) => r.find(".menu-label").exists() && r.find(".menu-label").text())).toEqual(
      ["Edit", "Text", false, "Delete", "Paste"],
    );
    wrapper.unmount();
  });

  it("runs an enabled item's action then closes; separators and disabled items do nothing", async () => {
    const run = vi.fn();
    const blocked = vi.fn();
    const wrapper = mountMenu([
      { label: "Run", action: run },
      menuSeparator(),
      { label: "Off", action: blocked, disabled: true },
    ]);
    const rows = wrapper.findAll(".menu-item");
    await rows[1].trigger("click");
    await rows[2].trigger("click");
    expect(blocked).not.toHaveBeenCalled();
    expect(wrapper.emitted("close")).toBeUndefined();
    await rows[0].trigger("click");
    expect(run).toHaveBeenCalledOnce();
    // The item's own close, and none from the document listener for a click inside the menu.
    expect(wrapper.emitted("close")).toHaveLength(1);
    wrapper.unmount();
  });

  it("closes on a click or right-click outside it, and stops listening once removed", () => {
    const outside = document.createElement("div");
    document.body.appendChild(outside);
    const wrapper = mountMenu([{ label: "A" }]);
    outside.dispatchEvent(new MouseEvent("click", { bubbles: true }));
    outside.dispatchEvent(new MouseEvent("contextmenu", { bubbles: true }));
    wrapper
      .find(".menu-label")
      .element.dispatchEvent(new MouseEvent("contextmenu", { bubbles: true }));
    expect(wrapper.emitted("close")).toHaveLength(2);
    const emitted = wrapper.emitted("close")!;
    wrapper.unmount();
    outside.dispatchEvent(new MouseEvent("click", { bubbles: true }));
    expect(emitted).toHaveLength(2);
    outside.remove();
  });
});
