// The widget editor's working copy: loading from its inputs, choosing actions, the checks and
// pickers it calls, and what it hands back on saving.
import { computed, ref, watch } from "vue";
import { errorText, invoke } from "@/bridge";
import type { Dialog } from "@/composables/frame/useDialog";
import { findHelpTooltip, type HelpTooltipEntry } from "@/composables/frame/helpCatalogue";
import type { NotificationInput } from "@/composables/frame/useNotifications";
import {
  applyWidgetToTemplate,
  slugify,
  templateFromWidget,
  templatePreviewWidget,
  type PageTemplate,
} from "@/stores/factories";
import type { TemplatesStore } from "@/stores/templates";
import type {
  SecurityWarning,
  Widget,
  WidgetAction,
  WidgetActionType,
  WidgetAppearance,
} from "@/types";
import type { Browsers } from "@/composables/shared/useBrowsers";
import { actionTypeLabel } from "./actionTypes";
import { widgetFilledIn } from "./saveFillIns";
import {
  STARTING_TYPES,
  defaultStartingValues,
  newWidget,
  type StartingType,
  type StartingValues,
} from "./widgetDefaults";

export interface WidgetEditorInputs {
  isOpen: boolean;
  widget: Widget | null;
  template: PageTemplate | null;
  editMode: "widget" | "template";
}

export interface WidgetEditorOutputs {
  save(widget: Widget): void;
  saveTemplate(template: PageTemplate): void;
  close(): void;
}

export interface WidgetEditorServices {
  dialog: Pick<Dialog, "showPrompt">;
  templates: Pick<TemplatesStore, "saveTemplate">;
  browsers: Pick<Browsers, "browsers" | "isLoading" | "loadBrowsers">;
  notify?: (notification: NotificationInput) => void;
  showHelpTooltip?: (entry: HelpTooltipEntry) => void;
  closeHelpTooltip?: () => void;
}

/** The Quick Access tip waits until the box it points at has been laid out. */
export const QUICK_ACCESS_TIP_DELAY_MS = 1200;

const copyOf = <T>(value: T): T => JSON.parse(JSON.stringify(value)) as T;
const isStartingType = (type: string): type is StartingType =>
  (STARTING_TYPES as readonly string[]).includes(type);

/** A stored command or monitor without a rule is edited, and saved, with the rule "none". */
function withValidationDefault(widget: Widget): Widget {
  const action = widget.action;
  if ((action?.type === "command" || action?.type === "monitor") && !action.validation) {
    widget.action = { ...action, validation: { mode: "none" } };
  }
  return widget;
}

export function useWidgetEditor(
  inputs: WidgetEditorInputs,
  outputs: WidgetEditorOutputs,
  services: WidgetEditorServices,
) {
  const edited = ref<Widget>(newWidget());
  const starting = ref<StartingValues>(defaultStartingValues());
  const loadedTemplate = ref<PageTemplate | null>(null);
  const slug = ref("");
  const isExpanded = ref(true);
  const warnings = ref<SecurityWarning[]>([]);
  // The page's own list, not a copy: a load that another caller started fills it too.
  const browsers = computed(() => services.browsers.browsers.value);
  const browsersLoading = computed(() => services.browsers.isLoading.value);

  const action = computed<WidgetAction>(() => edited.value.action ?? { type: "none" });
  const isTemplateMode = computed(() => inputs.editMode === "template");
  const isExisting = computed(() => inputs.widget !== null || inputs.template !== null);
  const title = computed(() =>
    isTemplateMode.value ? "Edit Template" : isExisting.value ? "Edit Widget" : "New Widget",
  );
  const saveLabel = computed(() => (isExisting.value ? "Save" : "Create"));
  const typeLabel = computed(() => actionTypeLabel(action.value.type));

  function prepareNew(): void {
    edited.value = newWidget();
    starting.value = defaultStartingValues();
  }

  function load(widget: Widget): void {
    edited.value = withValidationDefault(copyOf(widget));
    const type = edited.value.action?.type ?? "none";
    if (isStartingType(type)) {
      (starting.value as Record<StartingType, WidgetAction>)[type] = copyOf(edited.value.action!);
    }
  }

  function onWidget(widget: Widget | null, previous: Widget | null | undefined): void {
    if (isTemplateMode.value) return;
    if (!widget) prepareNew();
    else if (previous === undefined || widget.id !== previous?.id) load(widget);
  }

  function onTemplate(template: PageTemplate | null, previous: PageTemplate | null | undefined) {
    if (!template || (previous !== undefined && template.id === previous?.id)) return;
    loadedTemplate.value = template;
    slug.value = template.slug;
    load(templatePreviewWidget(template));
  }

  function onOpen(open: boolean): void {
    if (!open) {
      services.closeHelpTooltip?.();
      return;
    }
    if (!inputs.widget && !inputs.template) {
      prepareNew();
      isExpanded.value = true;
    } else {
      isExpanded.value = action.value.type === "none";
    }
  }

  watch(
    () => [inputs.widget, inputs.template, inputs.isOpen] as const,
    ([widget, template, open], old) => {
      if (!old || widget !== old[0]) onWidget(widget, old ? old[0] : undefined);
      if (!old || template !== old[1]) onTemplate(template, old ? old[1] : undefined);
      if (old ? open !== old[2] : open) onOpen(open);
    },
    { immediate: true },
  );

  watch(
    () => action.value.type,
    (type, previous) => {
      if (type === "none") {
        services.closeHelpTooltip?.();
      } else if (previous === "none") {
        setTimeout(() => {
          const entry = findHelpTooltip("quick-access-toggle");
          if (entry) services.showHelpTooltip?.(entry);
        }, QUICK_ACCESS_TIP_DELAY_MS);
      }
    },
  );

  /** Choosing a type, also the current one, starts over from that type's starting value. */
  function chooseType(type: WidgetActionType): void {
    if (type === "none") {
      edited.value.action = { type: "none" };
    } else if (type === "browser") {
      const browser = copyOf(starting.value.browser);
      delete browser.customPath;
      edited.value.action = browser;
    } else if (isStartingType(type)) {
      edited.value.action = copyOf(starting.value[type]);
    }
    if (type !== "none") isExpanded.value = false;
  }

  function setAction(next: WidgetAction): void {
    edited.value.action = next;
  }

  function setAppearance(next: WidgetAppearance): void {
    edited.value.appearance = next;
  }

  function setIcon(icon: string): void {
    edited.value.appearance = { ...edited.value.appearance, icon };
  }

  // Only the answer to the latest text counts; an earlier one may arrive after it.
  let securityRequest = 0;

  async function validateSecurity(): Promise<void> {
    const current = action.value;
    const text = current.type === "command" ? current.command : "";
    const mine = ++securityRequest;
    if (text.trim() === "") {
      warnings.value = [];
      return;
    }
    let found: SecurityWarning[];
    try {
      found = await invoke("validate_command_security", { command: text });
    } catch (error) {
      console.error("Failed to validate command:", error);
      found = [];
    }
    if (mine === securityRequest) warnings.value = found;
  }

  async function loadBrowsers(): Promise<void> {
    if (browsers.value.length === 0) await services.browsers.loadBrowsers();
  }

  async function browseFile(): Promise<void> {
    try {
      const path = await invoke("select_file");
      starting.value.file.path = path;
      const current = action.value;
      if (current.type === "file") edited.value.action = { ...current, path };
    } catch (error) {
      console.error("Failed to select file:", error);
    }
  }

  async function browseBrowser(): Promise<void> {
    try {
      const path = await invoke("select_file");
      const current = action.value;
      if (current.type === "browser") edited.value.action = { ...current, customPath: path };
    } catch (error) {
      console.error("Failed to select browser:", error);
    }
  }

  function save(): void {
    const widget = widgetFilledIn(edited.value);
    const template = loadedTemplate.value;
    if (isTemplateMode.value && template) {
      outputs.saveTemplate({ ...applyWidgetToTemplate(widget, template), slug: slug.value });
    } else {
      outputs.save(widget);
    }
    outputs.close();
  }

  async function saveAsTemplate(): Promise<void> {
    const { showPrompt } = services.dialog;
    const name = await showPrompt(
      "Enter a name for this template:",
      edited.value.name || "My Template",
    );
    if (!name) return;
    const chosenSlug = await showPrompt("Enter a slug for this template:", slugify(name));
    if (!chosenSlug) return;
    const description = (await showPrompt("Enter a description (optional):")) || undefined;
    const template = {
      ...templateFromWidget(copyOf(edited.value), name, description),
      slug: chosenSlug,
    };
    try {
      await services.templates.saveTemplate(template);
      services.notify?.({
        type: "success",
        title: "Template Saved",
        message: `"${name}" has been saved as a template`,
        duration: 3000,
      });
    } catch (error) {
      console.error("Failed to save template:", error);
      services.notify?.({
        type: "error",
        title: "Save Failed",
        message: errorText(error),
        duration: 4000,
      });
    }
  }

  return {
    edited,
    starting,
    slug,
    isExpanded,
    warnings,
    browsers,
    browsersLoading,
    action,
    isTemplateMode,
    title,
    saveLabel,
    typeLabel,
    chooseType,
    setAction,
    setAppearance,
    setIcon,
    validateSecurity,
    loadBrowsers,
    browseFile,
    browseBrowser,
    save,
    saveAsTemplate,
  };
}
