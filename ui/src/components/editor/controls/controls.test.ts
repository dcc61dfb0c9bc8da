import { mount } from "@vue/test-utils";
import { describe, expect, it } from "vitest";
import ColorInput from "./ColorInput.vue";
import FormCheckbox from "./FormCheckbox.vue";
import FormInput from "./FormInput.vue";
import FormSection from "./FormSection.vue";
import FormSelect from "./FormSelect.vue";
import FormTextarea from "./FormTextarea.vue";
import SegmentedControl from "./SegmentedControl.vue";
import { pickerValue } from "@/composables/editor/pickerValue";

describe("form controls", () => {
  it("FormInput reports the text as typed, number fields too, and passes its limits on", async () => {
    const wrapper = mount(FormInput, {
      props: {
        label: "Interval (s)",
        type: "number",
        modelValue: 30,
        min: 5,
        max: 3600,
        maxlength: 4,
        required: true,
        helpText: "Seconds",
      },
    });
    const input = wrapper.find("input");
    expect(wrapper.find("label").text()).toBe("Interval (s)");
    expect(wrapper.find("label").attributes("for")).toBe(input.attributes("id"));
    expect(input.attributes()).toMatchObject({
      type: "number",
      min: "5",
      max: "3600",
      maxlength: "4",
    });
    expect(input.element.required).toBe(true);
    expect((input.element as HTMLInputElement).value).toBe("30");
    expect(wrapper.find(".form-help").text()).toBe("Seconds");
    await input.setValue("");
    await input.setValue("99999");
    expect(wrapper.emitted("update:modelValue")).toEqual([[""], ["99999"]]);
  });

  it("FormInput without label text shows no label line", () => {
    const wrapper = mount(FormInput, { props: { modelValue: "x" } });
    expect(wrapper.find("label").exists()).toBe(false);
    expect(wrapper.find(".form-help").exists()).toBe(false);
  });

  it("FormCheckbox and FormTextarea report a boolean and the text", async () => {
    const box = mount(FormCheckbox, { props: { label: "Quick Access", modelValue: false } });
    expect(box.text()).toBe("Quick Access");
    await box.find("input").setValue(true);
    await box.find("input").setValue(false);
    expect(box.emitted("update:modelValue")).toEqual([[true], [false]]);

    const area = mount(FormTextarea, { props: { label: "Command", modelValue: "echo" } });
    expect(area.find("textarea").attributes("rows")).toBe("4");
    await area.find("textarea").setValue("echo hi\n");
    expect(area.emitted("update:modelValue")).toEqual([["echo hi\n"]]);
  });

  it("FormSelect shows no choice for a value it does not offer and reports only picks", async () => {
    const options = [
      { value: "GET", label: "GET" },
      { value: "POST", label: "POST" },
    ];
    const wrapper = mount(FormSelect, { props: { label: "URL", modelValue: "DELETE", options } });
    const select = wrapper.find("select").element as HTMLSelectElement;
    expect(select.selectedIndex).toBe(-1);
    expect(wrapper.emitted("update:modelValue")).toBeUndefined();
    await wrapper.find("select").setValue("POST");
    expect(wrapper.emitted("update:modelValue")).toEqual([["POST"]]);

    await wrapper.setProps({ modelValue: "GET" });
    expect(select.value).toBe("GET");
    await wrapper.setProps({ noLabel: true });
    expect(wrapper.find("label").exists()).toBe(false);
  });

  it("SegmentedControl marks the exactly equal option and emits values with their type", async () => {
    const wrapper = mount(SegmentedControl, {
      props: {
        label: "Terminal",
        modelValue: false,
        options: [
          { value: false, label: "Integrated" },
          { value: true, label: "External (OS)" },
        ],
      },
    });
    const buttons = wrapper.findAll("button");
    expect(buttons.map((b) => b.classes("active"))).toEqual([true, false]);
    await buttons[1].trigger("click");
    await buttons[0].trigger("click");
    expect(wrapper.emitted("update:modelValue")).toEqual([[true], [false]]);
    await wrapper.setProps({ modelValue: "false" });
    expect(buttons.map((b) => b.classes("active"))).toEqual([false, false]);
  });

  it("ColorInput shows any colour text unchanged, the picker black unless it is #rrggbb", async () => {
    const wrapper = mount(ColorInput, {
      props: { label: "OK Color (Success)", modelValue: "var(--success)" },
    });
    const [picker, text] = wrapper.findAll("input");
    expect((text.element as HTMLInputElement).value).toBe("var(--success)");
    expect((picker.element as HTMLInputElement).value).toBe("#000000");
    await picker.setValue("#12ab34");
    await text.setValue("rgba(0, 0, 0, .5)");
    expect(wrapper.emitted("update:modelValue")).toEqual([["#12ab34"], ["rgba(0, 0, 0, .5)"]]);
  });

  it.each([
    ["#0066cc", "#0066cc"],
    ["#ABCDEF", "#abcdef"],
    ["#abc", "#000000"],
    ["rgba(1, 2, 3, 0.5)", "#000000"],
    ["var(--accent-primary)", "#000000"],
    ["", "#000000"],
    [null, "#000000"],
  ])("the picker shows %s as %s", (text, shown) => {
    expect(pickerValue(text)).toBe(shown);
  });

  it("FormSection heads its content only when given a title", () => {
    const titled = mount(FormSection, {
      props: { title: "Monitoring" },
      slots: { default: "<i>x</i>" },
    });
    expect(titled.find("h4").text()).toBe("Monitoring");
    expect(titled.find("i").exists()).toBe(true);
    expect(mount(FormSection).find("h4").exists()).toBe(false);
  });
});
