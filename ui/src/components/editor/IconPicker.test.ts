import { mount, type VueWrapper } from "@vue/test-utils";
import { afterEach, describe, expect, it } from "vitest";
import { iconCategories } from "@/components/shared/iconMap";
import IconPicker from "./IconPicker.vue";

const dialog = () => document.querySelector<HTMLElement>(".icon-dialog");

describe("IconPicker", () => {
  let wrapper: VueWrapper;
  const open = (modelValue: string) =>
    (wrapper = mount(IconPicker, {
      props: { modelValue, categories: iconCategories },
      attachTo: document.body,
    }));
  afterEach(() => wrapper.unmount());

  it.each([
    ["", "No icon", false, false],
    ["Rocket", "Icon :", true, true],
    ["rocket", "Icon :", false, true], // not a name of the map
  ])("a field holding %j reads %j", (name, text, glyph, removable) => {
    open(name);
    expect(wrapper.find(".icon-field-text").text()).toBe(text);
    expect(wrapper.find(".icon-field svg").exists()).toBe(glyph);
    expect(wrapper.find(".icon-remove").exists()).toBe(removable);
  });

  it("removes the icon without opening the dialog", async () => {
    open("Rocket");
    await wrapper.find(".icon-remove").trigger("click");
    expect(wrapper.emitted("update:modelValue")).toEqual([[""]]);
    expect(dialog()).toBeNull();
  });

  it("offers the groups' 89 icons, not the drawn-only ones, and picks one", async () => {
    open("");
    await wrapper.find(".icon-field").trigger("click");
    const labels = [...dialog()!.querySelectorAll(".icon-group-label")].map((e) => e.textContent);
    expect(labels).toEqual(iconCategories.map((c) => c.label));
    const titles = [...dialog()!.querySelectorAll(".icon-choice")].map((b) =>
      b.getAttribute("title"),
    );
    expect(titles).toHaveLength(89);
    for (const hidden of ["Hourglass", "Check", "X", "AlertTriangle", "BarChart3"]) {
      expect(titles).not.toContain(hidden);
    }
    dialog()!.querySelector<HTMLElement>('.icon-choice[title="Database"]')!.click();
    await wrapper.vm.$nextTick();
    expect(wrapper.emitted("update:modelValue")).toEqual([["Database"]]);
    expect(dialog()).toBeNull();
  });

  it("closes on the dimmed surround but not on a click inside the box", async () => {
    open("");
    await wrapper.find(".icon-field").trigger("click");
    dialog()!.click();
    await wrapper.vm.$nextTick();
    expect(dialog()).not.toBeNull();
    document.querySelector<HTMLElement>(".icon-overlay")!.click();
    await wrapper.vm.$nextTick();
    expect(dialog()).toBeNull();
    expect(wrapper.emitted("update:modelValue")).toBeUndefined();
  });
});
