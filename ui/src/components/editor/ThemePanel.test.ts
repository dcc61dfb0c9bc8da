import { flushPromises, mount } from "@vue/test-utils";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { useThemes } from "@/stores/themes";
import { installFakeBridge, removeFakeBridge, type FakeBridge } from "@/testing/fakeBridge";
import type { Theme } from "@/types";
import ThemePanel from "./ThemePanel.vue";

describe("ThemePanel", () => {
  let fake: FakeBridge;
  let file: Theme[];

  beforeEach(async () => {
    file = [];
    fake = installFakeBridge();
    fake
      .on("load_themes", () => file)
      .on("save_themes", (args) => {
        file = args.themes as Theme[];
        return null;
      })
      .on("load_active_theme", () => "theme-light")
      .on("save_active_theme", () => null);
    await useThemes().loadThemes();
  });
  afterEach(() => removeFakeBridge());

  const entryNamed = (wrapper: ReturnType<typeof mount>, name: string) =>
    wrapper.findAll(".theme-entry").find((e) => e.find(".theme-name").text() === name)!;

  it("creates a theme through the editor and offers a custom theme more buttons", async () => {
    const wrapper = mount(ThemePanel, { props: { isOpen: true } });
    expect(wrapper.findAll(".theme-entry")).toHaveLength(14);
    const light = entryNamed(wrapper, "Light");
    expect(light.find(".badge").text()).toBe("Built-in");
    expect(light.findAll(".theme-actions button").map((b) => b.attributes("title"))).toEqual([
      "Duplicate theme",
    ]);
    expect(light.classes("active")).toBe(true);

    await wrapper.find('button[title="Create new theme"]').trigger("click");
    expect(wrapper.find(".theme-editor h3").text()).toBe("New Theme");
    const [name] = wrapper.findAll(".theme-editor input[type=text]");
    await name.setValue("Night Shift");
    const bgText = wrapper.findAll(".theme-editor .color-text")[0];
    await bgText.setValue("#0b0b0b");
    const saveButton = wrapper
      .findAll(".theme-editor-footer button")
      .find((b) => b.text() === "Save Theme")!;
    await saveButton.trigger("click");
    await flushPromises();
    expect(wrapper.find(".theme-editor").exists()).toBe(false);
    expect(file.map((t) => [t.name, t.colors.bgPrimary])).toEqual([["Night Shift", "#0b0b0b"]]);

    const mine = entryNamed(wrapper, "Night Shift");
    expect(mine.find(".badge").text()).toBe("Custom");
    expect(mine.findAll(".theme-actions button").map((b) => b.attributes("title"))).toEqual([
      "Edit theme",
      "Duplicate theme",
      "Delete theme",
    ]);
    await mine.find('button[title="Duplicate theme"]').trigger("click");
    await flushPromises();
    expect(fake.callsOf("save_active_theme")).toEqual([]); // the button's click stays off the entry
    expect(file.map((t) => t.name)).toEqual(["Night Shift", "Night Shift (Copy)"]);

    await mine.trigger("click");
    await flushPromises();
    expect(fake.callsOf("save_active_theme")).toEqual([{ themeId: file[0].id }]);
  });

  it("keeps its search and working copy across closing; the overlay alone closes it", async () => {
    const wrapper = mount(ThemePanel, { props: { isOpen: true } });
    await wrapper.find(".theme-search").setValue("no such theme");
    expect(wrapper.find(".theme-empty").text()).toBe("No themes found");
    await wrapper.find('button[title="Create new theme"]').trigger("click");

    await wrapper.find(".theme-panel").trigger("click");
    expect(wrapper.emitted("close")).toBeUndefined();
    await wrapper.find(".theme-overlay").trigger("click");
    expect(wrapper.emitted("close")).toHaveLength(1);

    await wrapper.setProps({ isOpen: false });
    expect(wrapper.find(".theme-overlay").exists()).toBe(false);
    await wrapper.setProps({ isOpen: true });
    expect((wrapper.find(".theme-search").element as HTMLInputElement).value).toBe("no such theme");
    expect(wrapper.find(".theme-editor h3").text()).toBe("New Theme");
    await wrapper.find('.theme-editor button[title="Cancel"]').trigger("click");
    expect(wrapper.find(".theme-editor").exists()).toBe(false);
  });
});
