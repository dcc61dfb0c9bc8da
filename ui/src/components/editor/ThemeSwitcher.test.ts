import { flushPromises, mount, type VueWrapper } from "@vue/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useThemes } from "@/stores/themes";
import { installFakeBridge, removeFakeBridge, type FakeBridge } from "@/testing/fakeBridge";
import ThemeSwitcher from "./ThemeSwitcher.vue";

const bg = () => document.documentElement.style.getPropertyValue("--bg-primary");
const menu = () => document.querySelector<HTMLElement>(".theme-dropdown-menu");
const entry = (name: string) =>
  [...document.querySelectorAll<HTMLElement>(".menu-entry")].find(
    (e) => e.textContent?.trim() === name,
  )!;

describe("ThemeSwitcher", () => {
  let fake: FakeBridge;
  let wrapper: VueWrapper;

  beforeEach(async () => {
    document.documentElement.removeAttribute("style");
    fake = installFakeBridge();
    fake
      .on("load_themes", () => [])
      .on("load_active_theme", () => "theme-sky")
      .on("save_active_theme", () => null);
    await useThemes().loadThemes();
    wrapper = mount(ThemeSwitcher, { attachTo: document.body });
  });
  afterEach(() => {
    wrapper.unmount();
    removeFakeBridge();
    vi.restoreAllMocks();
  });

  it("applies the active theme when mounted and switches to Light or Dark in one click", async () => {
    expect(bg()).toBe("#f0f9ff");
    const [light, dark] = wrapper.findAll(".theme-button");
    await dark.trigger("click");
    await flushPromises();
    expect(fake.callsOf("save_active_theme")).toEqual([{ themeId: "theme-dark" }]);
    expect(bg()).toBe("#1f2937");
    expect(wrapper.findAll(".theme-button").map((b) => b.classes("active"))).toEqual([
      false,
      true,
      false,
    ]);
    await light.trigger("click");
    await flushPromises();
    expect(bg()).toBe("#ffffff");
  });

  it("lists the other themes by kind on the body, the active one marked", async () => {
    await wrapper.findAll(".theme-button")[2].trigger("click");
    expect(document.body.contains(menu())).toBe(true);
    expect(wrapper.element.contains(menu())).toBe(false);
    expect(menu()?.querySelector(".menu-header")?.textContent).toBe("Select Theme");
    const titles = [...menu()!.querySelectorAll(".menu-section-title")].map((e) => e.textContent);
    expect(titles).toEqual(["Light Themes", "Dark Themes"]);
    expect(menu()!.querySelectorAll(".menu-entry")).toHaveLength(12);
    expect(
      [...menu()!.querySelectorAll(".menu-entry.active")].map((e) => e.textContent?.trim()),
    ).toEqual(["Sky"]);
    expect(wrapper.findAll(".theme-button")[2].classes("active")).toBe(true);
  });

  it("tries a theme under the pointer and restores the active one on leaving or an outside click", async () => {
    await wrapper.findAll(".theme-button")[2].trigger("click");
    entry("Ember").dispatchEvent(new MouseEvent("mouseenter"));
    expect(bg()).toBe("#1a0f0a");
    entry("Ember").dispatchEvent(new MouseEvent("mouseleave"));
    expect(bg()).toBe("#f0f9ff");

    entry("Cyberpunk").dispatchEvent(new MouseEvent("mouseenter"));
    expect(bg()).toBe("#0a0e1a");
    menu()!.querySelector<HTMLElement>(".menu-header")!.click(); // inside: stays open
    await flushPromises();
    expect(menu()).not.toBeNull();
    document.body.click();
    await flushPromises();
    expect(menu()).toBeNull();
    expect(bg()).toBe("#f0f9ff");
    expect(fake.callsOf("save_active_theme")).toEqual([]);
  });

  it("makes a clicked entry active and closes the menu", async () => {
    await wrapper.findAll(".theme-button")[2].trigger("click");
    entry("Rose").dispatchEvent(new MouseEvent("mouseenter"));
    entry("Rose").click();
    await flushPromises();
    expect(menu()).toBeNull();
    expect(fake.callsOf("save_active_theme")).toEqual([{ themeId: "theme-rose" }]);
    expect(useThemes().activeThemeId.value).toBe("theme-rose");
    expect(bg()).toBe("#fff1f2");
  });

  it("says nothing when a switch fails and keeps the colours shown", async () => {
    fake.on("save_active_theme", () => {
      throw "Failed to write active theme file: No space left on device (os error 28)";
    });
    vi.spyOn(console, "error").mockImplementation(() => {});
    await wrapper.findAll(".theme-button")[1].trigger("click");
    await flushPromises();
    expect(bg()).toBe("#f0f9ff");
    expect(document.querySelector(".dialog-overlay")).toBeNull();
  });
});
