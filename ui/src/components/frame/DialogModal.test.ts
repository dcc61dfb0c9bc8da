import { mount } from "@vue/test-utils";
import { describe, expect, it } from "vitest";
import { nextTick } from "vue";
import DialogModal from "./DialogModal.vue";

describe("DialogModal", () => {
  it("starts a prompt with the default text selected and answers Enter and Escape", async () => {
    const wrapper = mount(DialogModal, {
      props: { isOpen: false, type: "prompt", message: "Name?", defaultValue: "draft" },
      attachTo: document.body,
    });
    await wrapper.setProps({ isOpen: true });
    await nextTick();
    const input = wrapper.find("input").element as HTMLInputElement;
    expect(input.value).toBe("draft");
    expect(document.activeElement).toBe(input);
    await wrapper.find("input").trigger("keyup", { key: "Enter" });
    await wrapper.find("input").trigger("keyup", { key: "Escape" });
    expect(wrapper.emitted("confirm")).toEqual([["draft"]]);
    expect(wrapper.emitted("cancel")).toEqual([[]]);
    wrapper.unmount();
  });

  it("shows OK alone for an alert, and a click beside a confirmation cancels", async () => {
    const alert = mount(DialogModal, { props: { isOpen: true, type: "alert", message: "m" } });
    expect(alert.findAll("button").map((b) => b.text())).toEqual(["OK"]);
    await alert.find("button").trigger("click");
    expect(alert.emitted("confirm")).toEqual([[]]);

    const confirm = mount(DialogModal, { props: { isOpen: true, type: "confirm", message: "m" } });
    expect(confirm.findAll("button").map((b) => b.text())).toEqual(["Cancel", "OK"]);
    await confirm.find(".dialog-overlay").trigger("click");
    expect(confirm.emitted("cancel")).toHaveLength(1);
  });
});
