import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge, removeFakeBridge, type FakeBridge } from "@/testing/fakeBridge";
import { nativeDefaults } from "@/testing/preferencesFile";
import type { WidgetTemplate } from "@/types/records";
import type { PageTemplate } from "./factories";
import { createPreferencesStore, type PreferencesStore } from "./preferences";
import { createTemplatesStore } from "./templates";

function stored(id: string, name = id): WidgetTemplate {
  return {
    id,
    slug: id,
    name,
    description: null,
    appearance: { color: "a", backgroundColor: "b" },
    action: { type: "none" },
    category: null,
    tags: null,
    createdAt: "2025-01-01T00:00:00.000Z",
    updatedAt: "2025-01-01T00:00:00.000Z",
  };
}

describe("templates store", () => {
  let fake: FakeBridge;
  let prefs: PreferencesStore;
  let files: WidgetTemplate[];
  beforeEach(() => {
    vi.useFakeTimers();
    vi.spyOn(console, "error").mockImplementation(() => {});
    files = [];
    fake = installFakeBridge();
    fake
      .on("load_templates", () => files)
      .on("save_template", () => null)
      .on("delete_template", () => null)
      .on("load_preferences", nativeDefaults)
      .on("save_preferences", () => null);
    prefs = createPreferencesStore();
  });
  afterEach(() => {
    removeFakeBridge();
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it.each([
    { order: ["b", "a", "b"], ids: ["b", "a", "c"] },
    { order: [], ids: ["a", "b", "c"] },
  ])("orders by $order", async ({ order, ids }) => {
    files = [stored("a"), stored("b"), stored("c")];
    prefs.preferences.value.templatesOrder = order;
    const store = createTemplatesStore(prefs);
    await store.loadTemplates();
    expect(store.templates.value.map((t) => t.id)).toEqual(ids);
    expect(store.templates.value[0].createdAt).toBeInstanceOf(Date);
  });

  it("stores an imported template even when its text says it is built in", async () => {
    const store = createTemplatesStore(prefs);
    const text = JSON.stringify({
      ...stored("old-id", "My Widget!"),
      slug: undefined,
      isBuiltIn: true,
    });
    const imported = await store.importTemplate(text);
    expect(imported.id).not.toBe("old-id");
    expect(imported.slug).toBe("my-widget");
    expect(imported.isBuiltIn).toBeUndefined();
    const sent = fake.callsOf("save_template") as { template: PageTemplate }[];
    expect(sent.map((s) => s.template.id)).toEqual([imported.id]);
    expect(store.templates.value.map((t) => t.id)).toEqual([imported.id]);
  });

  it("stores a duplicate of a built-in template as the user's own", async () => {
    const store = createTemplatesStore(prefs);
    const builtIn: PageTemplate = {
      ...stored("title", "Title"),
      createdAt: new Date(),
      updatedAt: new Date(),
      isBuiltIn: true,
    };
    store.templates.value.push(builtIn);
    const copy = await store.duplicateTemplate("title");
    expect([copy.name, copy.slug, copy.isBuiltIn]).toEqual([
      "Title (Copy)",
      "title-copy",
      undefined,
    ]);
    expect(fake.callsOf("save_template")).toHaveLength(1);
    expect(store.templates.value.map((t) => t.id)).toEqual(["title", copy.id]);
    // The built-in one itself is still never saved, updated or deleted.
    await store.saveTemplate(builtIn);
    expect(fake.callsOf("save_template")).toHaveLength(1);
    await expect(store.updateTemplate(builtIn)).rejects.toThrow("Cannot update built-in templates");
    await expect(store.deleteTemplate("title")).rejects.toThrow("Cannot delete built-in templates");
  });

  it("names a missing template in export and duplicate failures", async () => {
    const store = createTemplatesStore(prefs);
    expect(() => store.exportTemplate("nope")).toThrow("Template nope not found");
    await expect(store.duplicateTemplate("nope")).rejects.toThrow("Template nope not found");
    expect(store.error.value).toBeNull();
  });

  it("empties the list and keeps the cause when the load fails", async () => {
    fake.on("load_templates", () => {
      throw "Failed to read templates directory: gone";
    });
    const store = createTemplatesStore(prefs);
    store.templates.value.push({ ...stored("x"), createdAt: new Date(), updatedAt: new Date() });
    await store.loadTemplates();
    expect(store.templates.value).toEqual([]);
    expect(store.error.value).toBe(
      "Failed to load templates: Failed to read templates directory: gone",
    );
  });
});
