import { flushPromises, mount, type VueWrapper } from "@vue/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge, removeFakeBridge, type FakeBridge } from "@/testing/fakeBridge";
import type { Widget } from "@/types";
import WidgetEditor from "./WidgetEditor.vue";

describe("WidgetEditor", () => {
  let fake: FakeBridge;
  let wrapper: VueWrapper;
  const button = (text: string) => wrapper.findAll("button").find((b) => b.text() === text)!;
  const input = (label: string) => {
    const found = wrapper.findAll("label").find((l) => l.text() === label)!;
    return wrapper.find(`#${CSS.escape(found.attributes("for")!)}`);
  };

  beforeEach(() => {
    vi.useFakeTimers();
    fake = installFakeBridge();
    fake.on("validate_command_security", ({ command }) =>
      String(command).includes("rm -rf") ? [{ warning: "Deletes files", severity: "high" }] : [],
    );
    wrapper = mount(WidgetEditor, { props: { isOpen: false }, attachTo: document.body });
  });
  afterEach(() => {
    wrapper.unmount();
    removeFakeBridge();
    vi.useRealTimers();
  });

  it("creates a command widget from its card, with the warning of a risky text", async () => {
    await wrapper.setProps({ isOpen: true });
    expect(wrapper.find(".editor-header h2").text()).toBe("New Widget");
    expect(wrapper.find(".action-header h3").text()).toBe("Action");
    expect(wrapper.find(".quick-access-toggle").exists()).toBe(false);

    await input("Widget Text").setValue("Clean");
    await wrapper.findAll(".type-card")[1].trigger("click");
    expect(wrapper.find(".type-card").exists()).toBe(false);
    expect(wrapper.find(".action-current strong").text()).toBe("Command");
    expect(wrapper.find(".quick-access-toggle-standalone.quick-access-toggle").exists()).toBe(true);

    await wrapper.find("textarea").setValue("rm -rf ~/tmp");
    await flushPromises();
    expect(wrapper.find(".security-warning.severity-high").text()).toBe("Deletes files");

    await button("Change").trigger("click");
    expect(wrapper.findAll(".type-card")).toHaveLength(5);

    await wrapper.find(".editor-overlay").trigger("click");
    expect(wrapper.emitted("close")).toBeUndefined();
    await button("Create").trigger("click");
    const [[saved]] = wrapper.emitted("save") as [[Widget]];
    expect(saved).toMatchObject({
      name: "Clean",
      action: { type: "command", shell: "bash", command: "rm -rf ~/tmp", timeout: 60 },
      appearance: { width: 120, height: 36 },
      quickAccess: false,
    });
    expect(wrapper.emitted("close")).toEqual([[]]);
  });

  it("lists the installed browsers the first time the browser form shows, before any focus", async () => {
    fake.on("get_installed_browsers", () => [
      { name: "Firefox", path: "/usr/bin/firefox", icon: "Firefox" },
    ]);
    await wrapper.setProps({ isOpen: true });
    await wrapper.findAll(".type-card")[4].trigger("click");
    await flushPromises();
    expect(wrapper.findAll(".browser-label + * option").map((o) => o.text())).toEqual([
      "System Default",
      "Custom Path...",
      "Firefox",
    ]);
  });

  it("shows the slug field and no Save as Template in template mode", async () => {
    await wrapper.setProps({
      isOpen: true,
      editMode: "template",
      template: {
        id: "t",
        slug: "cmd-button",
        name: "Command Button",
        appearance: { color: "#000000", backgroundColor: "#ffffff", icon: "Terminal" },
        action: { type: "none" },
        createdAt: new Date(),
        updatedAt: new Date(),
      },
    });
    expect(wrapper.find(".editor-header h2").text()).toBe("Edit Template");
    expect((input("Template Slug").element as HTMLInputElement).value).toBe("cmd-button");
    expect(wrapper.find('button[title="Save as Template"]').exists()).toBe(false);
    expect(wrapper.find(".preview-box svg").classes()).toContain("lucide-terminal");
    expect(button("Save").exists()).toBe(true);
    await button("Cancel").trigger("click");
    expect(wrapper.emitted("close")).toEqual([[]]);
    expect(wrapper.emitted("saveTemplate")).toBeUndefined();
  });
});
