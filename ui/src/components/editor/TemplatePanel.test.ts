import { flushPromises, mount, type VueWrapper } from "@vue/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useDialog } from "@/composables/frame/useDialog";
import { usePreferences } from "@/stores/preferences";
import { useTemplates } from "@/stores/templates";
import { installFakeBridge, removeFakeBridge, type FakeBridge } from "@/testing/fakeBridge";
import { preferencesFile } from "@/testing/preferencesFile";
import type { WidgetTemplate } from "@/types";
import TemplatePanel from "./TemplatePanel.vue";
import { reorderTarget } from "@/composables/editor/useTemplateDrag";

function template(id: string, name: string, slug = id): WidgetTemplate {
  return {
    id,
    slug,
    name,
    description: name ? `${name} widget` : null,
    appearance: { color: "var(--text-primary)", backgroundColor: "var(--bg-primary)", icon: "Zap" },
    action: { type: "none" },
    category: "custom",
    tags: [],
    createdAt: "2025-01-01T00:00:00.000Z",
    updatedAt: "2025-01-01T00:00:00.000Z",
  };
}

/** A drag's data as the page sees it; the real one comes from the web view. */
function dataTransfer() {
  const data: Record<string, string> = {};
  return {
    data,
    effectAllowed: "none",
    dropEffect: "none",
    setData: (type: string, value: string) => void (data[type] = value),
    getData: (type: string) => data[type] ?? "",
  };
}

describe("template reorder target", () => {
  it.each([
    // dragged, over, side, target
    [0, 1, "before", 0], // first onto the top half of the second: no move
    [0, 1, "after", 1],
    [2, 0, "after", 1], // third onto the bottom half of the first: second place
    [2, 0, "before", 0],
    [0, 3, "after", 3],
    [3, 1, "before", 1],
    [1, 0, "after", 1],
  ] as const)("%d dropped on the %s half of %d moves to %d", (dragged, over, side, target) => {
    expect(reorderTarget(dragged, over, side)).toBe(target);
  });
});

describe("TemplatePanel", () => {
  let fake: FakeBridge;
  let wrapper: VueWrapper;
  const ids = () => useTemplates().templates.value.map((t) => t.id);
  const items = () => wrapper.findAll(".template-item");

  beforeEach(async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    fake = installFakeBridge();
    fake
      .on("load_templates", () => [
        template("a", "Alpha"),
        template("b", "Beta"),
        template("c", "", "gamma"),
      ])
      .on("save_template", () => null)
      .on("delete_template", () => null);
    preferencesFile(fake);
    await useTemplates().loadTemplates();
    wrapper = mount(TemplatePanel, { props: { isOpen: true }, attachTo: document.body });
  });
  afterEach(() => {
    wrapper.unmount();
    removeFakeBridge();
    vi.restoreAllMocks();
  });

  it("lists each template with its preview, its slug when it has no name, and emits what is clicked", async () => {
    expect(items().map((i) => i.find(".template-name").text())).toEqual(["Alpha", "Beta", "gamma"]);
    expect(items()[0].find(".template-description").text()).toBe("Alpha widget");
    expect(items()[0].find(".preview-box svg").classes()).toContain("lucide-zap");
    await items()[1].trigger("click");
    await items()[1].find('button[title="Edit template"]').trigger("click");
    await wrapper.find('button[title="Create new template"]').trigger("click");
    expect(wrapper.emitted("selectTemplate")).toEqual([[useTemplates().templates.value[1]]]);
    expect(wrapper.emitted("editTemplate")).toEqual([[useTemplates().templates.value[1]]]);
    expect(wrapper.emitted("createTemplate")).toEqual([[]]);
    await wrapper.find(".template-panel").trigger("click");
    expect(wrapper.emitted("close")).toBeUndefined();
    await wrapper.find(".template-overlay").trigger("click");
    expect(wrapper.emitted("close")).toEqual([[]]);
  });

  it("asks before deleting, naming the slug of a nameless template, and alerts a failed duplicate", async () => {
    const dialog = useDialog();
    const confirmed = items()[2].find('button[title="Delete template"]').trigger("click");
    await flushPromises();
    expect(dialog.dialogState).toMatchObject({
      isOpen: true,
      type: "confirm",
      message: 'Are you sure you want to delete the template "gamma"?',
    });
    dialog.closeDialog(true);
    await confirmed;
    await flushPromises();
    expect(fake.callsOf("delete_template")).toEqual([{ id: "c" }]);
    expect(ids()).toEqual(["a", "b"]);
    expect(wrapper.emitted("selectTemplate")).toBeUndefined();

    fake.on("save_template", () => {
      throw "Failed to write template file: Read-only file system (os error 30)";
    });
    await items()[0].find('button[title="Duplicate template"]').trigger("click");
    await flushPromises();
    expect(dialog.dialogState.message).toBe(
      "Failed to duplicate template: Failed to write template file: Read-only file system (os error 30)",
    );
    expect(ids()).toEqual(["a", "b"]);
  });

  it("moves a template dropped on another and saves the order; dropping on itself saves nothing", async () => {
    const transfer = dataTransfer();
    await items()[2].trigger("dragstart", { dataTransfer: transfer });
    expect(transfer.data).toEqual({
      "application/json": JSON.stringify(useTemplates().templates.value[2]),
      "text/plain": "",
      "template-index": "2",
    });
    expect(transfer.effectAllowed).toBe("copyMove");
    expect(wrapper.emitted("dragStart")).toEqual([[useTemplates().templates.value[2]]]);
    expect(items()[2].classes()).toContain("dragging");

    const first = items()[0];
    vi.spyOn(first.element, "getBoundingClientRect").mockReturnValue(new DOMRect(0, 100, 300, 64));
    await first.trigger("dragover", { dataTransfer: transfer, clientY: 140 });
    expect(first.classes()).toContain("drop-after");
    expect(transfer.dropEffect).toBe("move");
    await first.trigger("drop", { dataTransfer: transfer });
    await items()[2].trigger("dragend");
    await flushPromises();
    expect(ids()).toEqual(["a", "c", "b"]);
    expect(usePreferences().preferences.value.templatesOrder).toEqual(["a", "c", "b"]);
    expect(wrapper.emitted("dragEnd")).toHaveLength(1);
    expect(wrapper.findAll(".drop-after, .drop-before, .dragging")).toHaveLength(0);

    const saved = fake.callsOf("save_preferences").length;
    await items()[1].trigger("dragstart", { dataTransfer: dataTransfer() });
    await items()[1].trigger("dragover", { clientY: 0 });
    await items()[1].trigger("drop");
    await items()[1].trigger("dragend");
    await flushPromises();
    expect(ids()).toEqual(["a", "c", "b"]);
    expect(fake.callsOf("save_preferences")).toHaveLength(saved);
  });

  it("refuses a drag from outside the page on its list", async () => {
    const event = new Event("dragover", { cancelable: true, bubbles: true });
    items()[0].element.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(false);
    expect(items()[0].classes()).not.toContain("drop-after");
  });

  it("steps aside for the canvas when a template leaves it, staying mounted for the drag's end", async () => {
    await items()[0].trigger("dragstart", { dataTransfer: dataTransfer() });
    const event = new Event("dragover", { cancelable: true });
    wrapper.find(".template-overlay").element.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(true);
    expect(wrapper.emitted("close")).toHaveLength(1);

    await wrapper.setProps({ isOpen: false });
    const overlay = wrapper.find(".template-overlay").element as HTMLElement;
    expect(overlay.style.display).toBe("none");
    await items()[0].trigger("dragend");
    expect(wrapper.emitted("dragEnd")).toHaveLength(1);

    // Without a drag from the panel, passing over the overlay changes nothing.
    await wrapper.setProps({ isOpen: true });
    await wrapper.find(".template-overlay").trigger("dragleave");
    expect(wrapper.emitted("close")).toHaveLength(1);
  });
});
