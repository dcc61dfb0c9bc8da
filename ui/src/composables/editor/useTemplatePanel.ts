// The template panel's list actions: duplicate and delete, each reported when it fails.
import { errorText } from "@/bridge";
import { useDialog, type Dialog } from "@/composables/frame/useDialog";
import type { PageTemplate } from "@/stores/factories";
import { useTemplates, type TemplatesStore } from "@/stores/templates";

/** What the list shows for a template: its name, or its slug when it has none. */
export function templateTitle(template: PageTemplate): string {
  return template.name || template.slug;
}

export function useTemplatePanel(
  store: TemplatesStore = useTemplates(),
  dialog: Pick<Dialog, "showAlert" | "showConfirm"> = useDialog(),
) {
  async function report(step: string, cause: unknown): Promise<void> {
    console.error(`Failed to ${step}:`, cause);
    await dialog.showAlert(`Failed to ${step}: ${errorText(cause)}`);
  }

  async function duplicate(template: PageTemplate): Promise<void> {
    try {
      await store.duplicateTemplate(template.id);
    } catch (cause) {
      await report("duplicate template", cause);
    }
  }

  async function remove(template: PageTemplate): Promise<void> {
    const question = `Are you sure you want to delete the template "${templateTitle(template)}"?`;
    if (!(await dialog.showConfirm(question))) return;
    try {
      await store.deleteTemplate(template.id);
    } catch (cause) {
      await report("delete template", cause);
    }
  }

  return { templates: store.templates, reorder: store.reorderTemplates, duplicate, remove };
}
