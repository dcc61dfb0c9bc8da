// The theme panel's search, its list actions and the working copy of the theme being edited.
import { computed, ref } from "vue";
import { errorText } from "@/bridge";
import { useDialog, type Dialog } from "@/composables/frame/useDialog";
import {
  createCustomTheme,
  createLightTheme,
  useThemes,
  type PageTheme,
  type ThemesStore,
} from "@/stores/themes";
import type { ThemeColors } from "@/types";

export interface ThemeDraft {
  theme: PageTheme;
  isNew: boolean;
}

export type EditableColour = Exclude<keyof ThemeColors, "shadowMd" | "shadowLg">;

/** The editor's colour groups; the two shadows are not edited. */
export const THEME_COLOUR_GROUPS: readonly {
  title: string;
  fields: readonly [label: string, member: EditableColour][];
}[] = [
  {
    title: "Background Colors",
    fields: [
      ["Primary", "bgPrimary"],
      ["Secondary", "bgSecondary"],
      ["Tertiary", "bgTertiary"],
      ["Hover", "bgHover"],
    ],
  },
  {
    title: "Text Colors",
    fields: [
      ["Primary", "textPrimary"],
      ["Secondary", "textSecondary"],
      ["Tertiary", "textTertiary"],
    ],
  },
  {
    title: "Accent & UI",
    fields: [
      ["Border", "borderColor"],
      ["Accent Primary", "accentPrimary"],
      ["Accent Secondary", "accentSecondary"],
    ],
  },
  {
    title: "Status Colors",
    fields: [
      ["Success", "success"],
      ["Warning", "warning"],
      ["Error", "error"],
      ["Info", "info"],
    ],
  },
];

export function useThemePanel(
  store: ThemesStore = useThemes(),
  dialog: Pick<Dialog, "showAlert" | "showConfirm"> = useDialog(),
) {
  const query = ref("");
  const draft = ref<ThemeDraft | null>(null);

  const visibleThemes = computed(() =>
    query.value ? store.searchThemes(query.value) : store.themes.value,
  );

  async function report(step: string, cause: unknown): Promise<void> {
    console.error(`Failed to ${step}:`, cause);
    await dialog.showAlert(`Failed to ${step}: ${errorText(cause)}`);
  }

  /** A failed switch is not reported. */
  function activate(id: string): void {
    void store.setActiveTheme(id).catch(() => {});
  }

  function startNew(): void {
    const base = store.activeTheme.value ?? createLightTheme();
    draft.value = { theme: createCustomTheme("New Theme", base), isNew: true };
  }

  function startEdit(theme: PageTheme): void {
    draft.value = { theme: JSON.parse(JSON.stringify(theme)) as PageTheme, isNew: false };
  }

  function editDraft(member: "name" | "description", text: string): void {
    if (draft.value) draft.value.theme[member] = text;
  }

  function editColour(member: EditableColour, text: string): void {
    if (draft.value) draft.value.theme.colors[member] = text;
  }

  function cancel(): void {
    draft.value = null;
  }

  async function save(): Promise<void> {
    const current = draft.value;
    if (!current) return;
    try {
      await store.saveTheme(current.theme);
      draft.value = null;
    } catch (cause) {
      await report("save theme", cause);
    }
  }

  async function duplicate(id: string): Promise<void> {
    try {
      await store.duplicateTheme(id);
    } catch (cause) {
      await report("duplicate theme", cause);
    }
  }

  async function remove(theme: PageTheme): Promise<void> {
    const yes = await dialog.showConfirm(
      `Are you sure you want to delete the theme "${theme.name}"?`,
    );
    if (!yes) return;
    try {
      await store.deleteTheme(theme.id);
    } catch (cause) {
      await report("delete theme", cause);
    }
  }

  return {
    themes: store.themes,
    activeThemeId: store.activeThemeId,
    query,
    draft,
    visibleThemes,
    activate,
    startNew,
    startEdit,
    editDraft,
    editColour,
    cancel,
    save,
    duplicate,
    remove,
  };
}
