// The page's widget templates: loaded in the user's order, every change saved at once.
import { computed, ref, type ComputedRef, type Ref } from "vue";
import { errorText, invoke } from "@/bridge";
import type { WidgetTemplate } from "@/types/records";
import { slugify, type PageTemplate } from "./factories";
import { newId, toStoredTime } from "./ids";
import { usePreferences, type PreferencesStore } from "./preferences";
import { sortByOrder } from "./order";

/** The six example texts, loaded on demand, keyed by source path. */
const EXAMPLE_LOADERS = import.meta.glob<string>("/src/assets/template-examples/*.json", {
  query: "?raw",
  import: "default",
});

export interface TemplatesStore {
  templates: Ref<PageTemplate[]>;
  isLoading: Ref<boolean>;
  error: Ref<string | null>;
  templatesByCategory: ComputedRef<Record<string, PageTemplate[]>>;
  categories: ComputedRef<string[]>;
  loadTemplates(): Promise<void>;
  saveTemplate(template: PageTemplate): Promise<void>;
  createTemplate(template: PageTemplate): Promise<void>;
  updateTemplate(template: PageTemplate): Promise<void>;
  deleteTemplate(id: string): Promise<void>;
  getTemplateById(id: string): PageTemplate | undefined;
  searchTemplates(query: string): PageTemplate[];
  exportTemplate(id: string): string;
  importTemplate(text: string): Promise<PageTemplate>;
  duplicateTemplate(id: string): Promise<PageTemplate>;
  reorderTemplates(from: number, to: number): Promise<void>;
  /** Imports the examples whose ids are not in `stored`; a stored one is the user's own now. */
  loadExampleTemplates(stored?: ReadonlySet<string>): Promise<void>;
}

function send(template: PageTemplate): Promise<null> {
  return invoke("save_template", { template: template as unknown as WidgetTemplate });
}

export function createTemplatesStore(
  preferencesStore: PreferencesStore = usePreferences(),
): TemplatesStore {
  const templates = ref<PageTemplate[]>([]) as Ref<PageTemplate[]>;
  const isLoading = ref(false);
  const error = ref<string | null>(null);

  const templatesByCategory = computed(() => {
    const groups: Record<string, PageTemplate[]> = {};
    for (const t of templates.value) (groups[t.category || "other"] ??= []).push(t);
    return groups;
  });
  const categories = computed(() =>
    Object.keys(templatesByCategory.value).sort((a, b) => (a < b ? -1 : a > b ? 1 : 0)),
  );

  function fail(prefix: string, log: string, cause: unknown): never {
    const text = errorText(cause);
    error.value = prefix + text;
    console.error(log, cause);
    throw cause instanceof Error ? cause : new Error(text);
  }

  function missing(id: string): Error {
    return new Error(`Template ${id} not found`);
  }

  function saveTemplateOrder(): Promise<void> {
    return preferencesStore.updatePreference(
      "templatesOrder",
      templates.value.map((t) => t.id),
    );
  }

  async function loadTemplates(): Promise<void> {
    if (isLoading.value) return;
    isLoading.value = true;
    error.value = null;
    try {
      const loaded = (await invoke("load_templates")).map((t): PageTemplate => ({
        ...t,
        createdAt: toStoredTime(t.createdAt),
        updatedAt: toStoredTime(t.updatedAt),
      }));
      templates.value = sortByOrder(
        loaded,
        preferencesStore.preferences.value.templatesOrder ?? [],
      );
    } catch (cause) {
      error.value = "Failed to load templates: " + errorText(cause);
      console.error("Error loading templates:", cause);
      templates.value = [];
    } finally {
      isLoading.value = false;
    }
  }

  async function saveTemplate(template: PageTemplate): Promise<void> {
    if (template.isBuiltIn === true) return;
    try {
      template.updatedAt = new Date();
      await send(template);
      const index = templates.value.findIndex((t) => t.id === template.id);
      if (index >= 0) templates.value[index] = { ...template };
      else templates.value.push({ ...template });
    } catch (cause) {
      fail("Failed to save template: ", "Error saving template:", cause);
    }
  }

  async function createTemplate(template: PageTemplate): Promise<void> {
    try {
      await send(template);
      templates.value.push(template);
    } catch (cause) {
      fail("Failed to create template: ", "Error creating template:", cause);
    }
  }

  async function updateTemplate(template: PageTemplate): Promise<void> {
    if (template.isBuiltIn === true) throw new Error("Cannot update built-in templates");
    try {
      template.updatedAt = new Date();
      await send(template);
      const index = templates.value.findIndex((t) => t.id === template.id);
      if (index >= 0) templates.value[index] = { ...template };
    } catch (cause) {
      fail("Failed to update template: ", "Error updating template:", cause);
    }
  }

  async function deleteTemplate(id: string): Promise<void> {
    if (getTemplateById(id)?.isBuiltIn === true) {
      throw new Error("Cannot delete built-in templates");
    }
    try {
      await invoke("delete_template", { id });
      templates.value = templates.value.filter((t) => t.id !== id);
    } catch (cause) {
      fail("Failed to delete template: ", "Error deleting template:", cause);
    }
  }

  function getTemplateById(id: string): PageTemplate | undefined {
    return templates.value.find((t) => t.id === id);
  }

  function searchTemplates(query: string): PageTemplate[] {
    const q = query.toLowerCase();
    return templates.value.filter(
      (t) =>
        t.name.toLowerCase().includes(q) ||
        (t.description ?? "").toLowerCase().includes(q) ||
        (t.tags ?? []).some((tag) => tag.toLowerCase().includes(q)),
    );
  }

  function exportTemplate(id: string): string {
    const template = getTemplateById(id);
    if (!template) throw missing(id);
    return JSON.stringify(template, null, 2);
  }

  async function importTemplate(text: string): Promise<PageTemplate> {
    let template: PageTemplate;
    try {
      const parsed = JSON.parse(text) as PageTemplate;
      const now = new Date();
      template = {
        ...parsed,
        id: newId(),
        slug: parsed.slug ?? slugify(parsed.name),
        createdAt: now,
        updatedAt: now,
      };
      // An imported template is the user's own; a built-in flag in the text would keep it unstored.
      delete template.isBuiltIn;
      await saveTemplate(template);
    } catch (cause) {
      fail("Failed to import template: ", "Error importing template:", cause);
    }
    return template;
  }

  async function duplicateTemplate(id: string): Promise<PageTemplate> {
    const source = getTemplateById(id);
    if (!source) throw missing(id);
    const now = new Date();
    const name = `${source.name} (Copy)`;
    const copy: PageTemplate = {
      ...source,
      id: newId(),
      name,
      slug: slugify(name),
      createdAt: now,
      updatedAt: now,
    };
    // A copy of a built-in template is the user's own and must be stored.
    delete copy.isBuiltIn;
    await saveTemplate(copy);
    return copy;
  }

  async function reorderTemplates(from: number, to: number): Promise<void> {
    try {
      const list = [...templates.value];
      const [moved] = list.splice(from, 1);
      list.splice(to, 0, moved);
      templates.value = list;
      await saveTemplateOrder();
    } catch (cause) {
      fail("Failed to reorder templates: ", "Error reordering templates:", cause);
    }
  }

  async function importExampleTemplate(text: string): Promise<PageTemplate> {
    try {
      const now = new Date();
      const template = { ...(JSON.parse(text) as PageTemplate), createdAt: now, updatedAt: now };
      await send(template);
      templates.value.push(template);
      return template;
    } catch (cause) {
      fail("Failed to import template: ", "Error importing template:", cause);
    }
  }

  async function loadExampleTemplates(stored: ReadonlySet<string> = new Set()): Promise<void> {
    try {
      const paths = Object.keys(EXAMPLE_LOADERS).sort((a, b) => a.localeCompare(b));
      let imported = 0;
      for (const path of paths) {
        try {
          const text = await EXAMPLE_LOADERS[path]();
          const id = (JSON.parse(text) as { id: string }).id;
          if (stored.has(id)) {
            console.log("Example template " + id + " is already stored, kept as it is");
            continue;
          }
          await importExampleTemplate(text);
          imported++;
          console.log("Loaded example template from " + path);
        } catch (cause) {
          console.error("Failed to load example template from " + path + ":", cause);
        }
      }
      // With nothing imported the stored order stays as the user left it.
      if (imported > 0) await saveTemplateOrder();
    } catch (cause) {
      console.error("Failed to load example templates:", cause);
    }
  }

  return {
    templates,
    isLoading,
    error,
    templatesByCategory,
    categories,
    loadTemplates,
    saveTemplate,
    createTemplate,
    updateTemplate,
    deleteTemplate,
    getTemplateById,
    searchTemplates,
    exportTemplate,
    importTemplate,
    duplicateTemplate,
    reorderTemplates,
    loadExampleTemplates,
  };
}

let pageStore: TemplatesStore | undefined;

/** The one templates store of this page. */
export function useTemplates(): TemplatesStore {
  return (pageStore ??= createTemplatesStore());
}
