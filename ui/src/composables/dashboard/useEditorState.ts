// What the canvas's editor shows: a widget (none for a new one) or a template, and the saving
// of templates edited there.
import { reactive } from "vue";
import { errorText } from "@/bridge";
import type { PageTemplate } from "@/stores/factories";
import { newId } from "@/stores/ids";
import type { TemplatesStore } from "@/stores/templates";
import type { Widget } from "@/types/records";
import type { Notify } from "./useWidgetClipboard";

export type EditorMode = "widget" | "template";

export interface EditorState {
  open: boolean;
  widget: Widget | null;
  template: PageTemplate | null;
  mode: EditorMode;
}

export function newTemplateDraft(): PageTemplate {
  const now = new Date();
  return {
    id: newId(),
    name: "New Template",
    description: "",
    slug: "",
    appearance: {
      color: "var(--text-primary)",
      backgroundColor: "var(--bg-primary)",
      borderColor: "var(--border-color)",
      borderWidth: 1,
      borderRadius: 8,
      icon: "",
      fontSize: 14,
      width: 120,
      height: 36,
    },
    action: { type: "none" },
    isBuiltIn: false,
    createdAt: now,
    updatedAt: now,
  };
}

export function useEditorState(templates: Pick<TemplatesStore, "saveTemplate">, notify?: Notify) {
  const editor = reactive<EditorState>({
    open: false,
    widget: null,
    template: null,
    mode: "widget",
  });

  function show(widget: Widget | null, template: PageTemplate | null, mode: EditorMode): void {
    Object.assign(editor, { open: true, widget, template, mode });
  }

  async function saveTemplate(template: PageTemplate): Promise<void> {
    try {
      await templates.saveTemplate(template);
      notify?.({
        type: "success",
        title: "Template Saved",
        message: `Template "${template.name || template.slug}" has been updated`,
        duration: 2000,
      });
    } catch (error) {
      console.error("Failed to save template:", error);
      notify?.({ type: "error", title: "Save Failed", message: errorText(error), duration: 3000 });
    }
  }

  return {
    editor,
    editWidget: (widget: Widget) => show(widget, null, "widget"),
    newWidget: () => show(null, null, "widget"),
    editTemplate: (template: PageTemplate) => show(null, template, "template"),
    createTemplate: () => show(null, newTemplateDraft(), "template"),
    closeEditor: () =>
      Object.assign(editor, { open: false, widget: null, template: null, mode: "widget" }),
    saveTemplate,
  };
}

export type EditorControls = ReturnType<typeof useEditorState>;
