import { mount, type VueWrapper } from "@vue/test-utils";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import type { WidgetAppearance } from "@/types";
import AppearanceTab from "./AppearanceTab.vue";

const look: WidgetAppearance = {
  color: "#222222",
  backgroundColor: "var(--accent-primary)",
  borderColor: "var(--accent-color)",
  borderRadius: 0,
  fontSize: 0,
};

const panel = () => document.querySelector<HTMLElement>(".picker-panel");
const radios = () => [...panel()!.querySelectorAll<HTMLInputElement>("input[type=radio]")];
const checkedLabel = () =>
  radios()
    .find((r) => r.checked)
    ?.closest("label")
    ?.textContent?.trim();

describe("AppearanceTab", () => {
  let wrapper: VueWrapper;
  beforeEach(() => {
    document.documentElement.style.setProperty("--accent-primary", "#3b82f6");
    wrapper = mount(AppearanceTab, { props: { appearance: look }, attachTo: document.body });
  });
  afterEach(() => {
    wrapper.unmount();
    document.documentElement.removeAttribute("style");
  });

  const emitted = () =>
    (wrapper.emitted("update:appearance") ?? []).map(([a]) => a as WidgetAppearance);

  it("shows swatches of the resolved colours and the numbers with their stand-ins", () => {
    const swatches = wrapper.findAll(".colour-button .swatch").map((s) => s.attributes("style"));
    expect(swatches[0]).toContain("#3b82f6");
    expect(swatches[1]).toContain("#222222");
    expect(swatches[2]).toContain("#cccccc");
    expect(wrapper.findAll(".colour-button").map((b) => b.attributes("title"))).toEqual([
      "Background Color",
      "Text Color",
      "Border Color",
    ]);
    const fields = wrapper.findAll(".number-fields input");
    expect(fields.map((f) => (f.element as HTMLInputElement).value)).toEqual(["8", "2", "14"]);
    expect(fields.map((f) => [f.attributes("min"), f.attributes("max")])).toEqual([
      ["0", "50"],
      ["0", "10"],
      ["8", "48"],
    ]);
  });

  it("stores typed numbers as typed, an emptied field as 0, keeping the other members", async () => {
    const [radius, border, font] = wrapper.findAll(".number-fields input");
    await radius.setValue("99");
    await border.setValue("");
    await font.setValue("16");
    expect(emitted()).toEqual([
      { ...look, borderRadius: 99 },
      { ...look, borderWidth: 0 },
      { ...look, fontSize: 16 },
    ]);
  });

  it("opens one picker at a time with the member's value, and keeps it open after a choice", async () => {
    await wrapper.findAll(".colour-button")[0].trigger("click");
    expect(panel()!.querySelector("h4")!.textContent).toBe("Background Color");
    expect(checkedLabel()).toBe("accent-primary");
    expect(
      radios()
        .map((r) => r.name)
        .every((n) => n === "color-backgroundColor"),
    ).toBe(true);
    expect(panel()!.querySelector(".color-text")).toBeNull();

    radios()[0].click(); // Custom Color on a token
    radios()[5].click(); // text-secondary
    expect(emitted()).toEqual([
      { ...look, backgroundColor: "#0066cc" },
      { ...look, backgroundColor: "var(--text-secondary)" },
    ]);
    expect(panel()).not.toBeNull();

    await wrapper.findAll(".colour-button")[1].trigger("click");
    expect(document.querySelectorAll(".picker-panel")).toHaveLength(1);
    expect(panel()!.querySelector("h4")!.textContent).toBe("Text Color");
    expect(checkedLabel()).toBe("Custom Color");
    const text = panel()!.querySelector<HTMLInputElement>(".color-text")!;
    expect(text.value).toBe("#222222");
    radios()[0].dispatchEvent(new Event("change")); // Custom Color on a literal: nothing
    text.value = "#abcdef";
    text.dispatchEvent(new Event("input"));
    expect(emitted().slice(2)).toEqual([{ ...look, color: "#abcdef" }]);

    document.querySelector<HTMLElement>(".picker-layer")!.click();
    await wrapper.vm.$nextTick();
    expect(panel()).toBeNull();
  });

  it("opens the border picker on an empty value when the member is absent", async () => {
    await wrapper.setProps({ appearance: { color: "#000000", backgroundColor: "#ffffff" } });
    await wrapper.findAll(".colour-button")[2].trigger("click");
    expect(checkedLabel()).toBe("Custom Color");
    expect(panel()!.querySelector<HTMLInputElement>(".color-text")!.value).toBe("");
    panel()!.querySelector<HTMLElement>(".picker-close")!.click();
    await wrapper.vm.$nextTick();
    expect(panel()).toBeNull();
  });
});
