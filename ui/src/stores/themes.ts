// The page's colour themes: the built-in ones, the stored custom ones and the active theme's id.
import { computed, ref, type ComputedRef, type Ref } from "vue";
import { errorText, invoke } from "@/bridge";
import type { Theme } from "@/types/records";
import { BUILT_IN_THEME_DATA } from "./builtInThemes";
import { themeTokens } from "./designTokens";
import { newId, toStoredTime, type StoredTime } from "./ids";

export interface PageTheme extends Omit<Theme, "createdAt" | "updatedAt"> {
  createdAt: StoredTime;
  updatedAt: StoredTime;
}

export const THEME_CATEGORIES = ["all", "built-in", "custom"] as const;

export function builtInThemes(): PageTheme[] {
  const now = new Date();
  return BUILT_IN_THEME_DATA.map((data) => ({
    id: data.id,
    name: data.name,
    description: data.description,
    colors: { ...data.colors },
    isBuiltIn: true,
    createdAt: now,
    updatedAt: now,
  }));
}

export function createLightTheme(): PageTheme {
  return builtInThemes()[0];
}

export function createCustomTheme(name: string, base: PageTheme): PageTheme {
  const now = new Date();
  return {
    id: newId(),
    name,
    description: `Custom theme based on ${base.name}`,
    colors: { ...base.colors },
    isBuiltIn: false,
    createdAt: now,
    updatedAt: now,
  };
}

/** Browser storage of the active theme's tokens as last applied, with the theme's id and
 * background, so that the next start of the page shows them from its first frame, before the
 * themes are loaded, when that theme is still the active one and has that background. */
export const ACTIVE_THEME_TOKENS_KEY = "activeThemeTokens";

/** The active theme as the program found it at the page's start, the window's background from
 * it (set by the native side before the page's own scripts run). */
export interface StartingTheme {
  id: string;
  background: string;
}

declare global {
  interface Window {
    __TESSALINE_THEME__?: StartingTheme;
  }
}

function setTokens(tokens: [string, string][]): void {
  const style = document.documentElement.style;
  for (const [token, value] of tokens) style.setProperty(token, value);
}

/** Sets the theme's design tokens inline on the root element; tokens without a value stay. */
export function applyTheme(theme: PageTheme): void {
  setTokens(themeTokens(theme.colors));
}

/** Sets the tokens the active theme had when the page last applied it, when it is the theme the
 * program starts with and has the same background; whether it did. Else the window's background
 * stays until the theme is applied (the document's head script does the same, earlier). */
export function applyRememberedTheme(
  starting: StartingTheme | undefined = window.__TESSALINE_THEME__,
): boolean {
  let stored: unknown;
  try {
    stored = JSON.parse(localStorage.getItem(ACTIVE_THEME_TOKENS_KEY) ?? "null");
  } catch {
    return false;
  }
  if (typeof stored !== "object" || stored === null || !starting) return false;
  const { id, background, tokens } = stored as Record<string, unknown>;
  if (id !== starting.id || background !== starting.background || !Array.isArray(tokens))
    return false;
  const wellFormed = tokens.filter(
    (pair): pair is [string, string] =>
      Array.isArray(pair) && typeof pair[0] === "string" && typeof pair[1] === "string",
  );
  setTokens(wellFormed);
  return wellFormed.length > 0;
}

function prefersDark(): boolean {
  return (
    typeof window.matchMedia === "function" &&
    window.matchMedia("(prefers-color-scheme: dark)").matches
  );
}

function fromStored(theme: Theme): PageTheme {
  return {
    ...theme,
    createdAt: toStoredTime(theme.createdAt),
    updatedAt: toStoredTime(theme.updatedAt),
  };
}

export interface ThemesStore {
  themes: Ref<PageTheme[]>;
  activeThemeId: Ref<string>;
  activeTheme: ComputedRef<PageTheme | null>;
  customThemes: ComputedRef<PageTheme[]>;
  categories: typeof THEME_CATEGORIES;
  loadThemes(): Promise<void>;
  saveTheme(theme: PageTheme): Promise<void>;
  deleteTheme(id: string): Promise<void>;
  setActiveTheme(id: string): Promise<void>;
  applyTheme(theme: PageTheme): void;
  searchThemes(query: string): PageTheme[];
  duplicateTheme(id: string): Promise<void>;
}

export function createThemesStore(): ThemesStore {
  const themes = ref<PageTheme[]>([]) as Ref<PageTheme[]>;
  // The program names the active theme before the page starts, so the first frame marks it
  // while the themes are still loading.
  const activeThemeId = ref(
    window.__TESSALINE_THEME__?.id ?? (prefersDark() ? "theme-dark" : "theme-light"),
  );
  const activeTheme = computed(
    () => themes.value.find((t) => t.id === activeThemeId.value) ?? themes.value[0] ?? null,
  );
  const customThemes = computed(() => themes.value.filter((t) => t.isBuiltIn !== true));
  // Set while the stored custom themes are unknown: saving the list then would erase them.
  let storedThemesUnread = false;

  const first = (id: string) => themes.value.find((t) => t.id === id);

  /** Applies a theme; the active one is also remembered for the next start (a trial is not). */
  function applyAndRemember(theme: PageTheme): void {
    applyTheme(theme);
    if (theme.id !== activeThemeId.value) return;
    try {
      const remembered = {
        id: theme.id,
        background: theme.colors.bgPrimary,
        tokens: themeTokens(theme.colors),
      };
      localStorage.setItem(ACTIVE_THEME_TOKENS_KEY, JSON.stringify(remembered));
    } catch {
      // Browser storage unavailable: the next start shows the style sheet's colours first.
    }
  }

  async function loadThemes(): Promise<void> {
    const builtIn = builtInThemes();
    try {
      const stored = await invoke("load_themes");
      themes.value = [...builtIn, ...stored.map(fromStored)];
      storedThemesUnread = false;
    } catch (error) {
      console.log("No custom themes found, using only built-in themes:", error);
      themes.value = builtIn;
      storedThemesUnread = true;
    }
    try {
      const active = await invoke("load_active_theme");
      if (active) activeThemeId.value = active;
    } catch {
      console.log("No active theme found, using default");
    }
  }

  /** Brings the stored custom themes that memory lacks back into the list before a save. */
  async function recoverStoredThemes(): Promise<void> {
    let stored: Theme[];
    try {
      stored = await invoke("load_themes");
    } catch (error) {
      throw new Error(
        "Stored custom themes could not be read, so they are not overwritten: " + errorText(error),
        { cause: error },
      );
    }
    const known = new Set(themes.value.map((t) => t.id));
    themes.value = [...themes.value, ...stored.filter((t) => !known.has(t.id)).map(fromStored)];
    storedThemesUnread = false;
  }

  async function saveThemes(): Promise<void> {
    try {
      if (storedThemesUnread) await recoverStoredThemes();
      await invoke("save_themes", { themes: customThemes.value as unknown as Theme[] });
    } catch (error) {
      console.error("Failed to save themes:", error);
      throw error;
    }
  }

  async function saveActiveTheme(): Promise<void> {
    try {
      await invoke("save_active_theme", { themeId: activeThemeId.value });
    } catch (error) {
      console.error("Failed to save active theme:", error);
      throw error;
    }
  }

  async function saveTheme(theme: PageTheme): Promise<void> {
    const index = themes.value.findIndex((t) => t.id === theme.id);
    if (index >= 0) themes.value[index] = { ...theme, updatedAt: new Date() };
    else themes.value.push(theme);
    await saveThemes();
  }

  async function deleteTheme(id: string): Promise<void> {
    if (first(id)?.isBuiltIn === true) throw new Error("Cannot delete built-in theme");
    themes.value = themes.value.filter((t) => t.id !== id);
    if (activeThemeId.value === id) {
      activeThemeId.value = "theme-light";
      await saveActiveTheme();
    }
    await saveThemes();
  }

  async function setActiveTheme(id: string): Promise<void> {
    const theme = first(id);
    if (!theme) throw new Error("Theme not found");
    activeThemeId.value = id;
    await saveActiveTheme();
    applyAndRemember(theme);
  }

  function searchThemes(query: string): PageTheme[] {
    const q = query.toLowerCase();
    return themes.value.filter(
      (t) => t.name.toLowerCase().includes(q) || (t.description ?? "").toLowerCase().includes(q),
    );
  }

  async function duplicateTheme(id: string): Promise<void> {
    const source = first(id);
    if (!source) throw new Error("Theme not found");
    const now = new Date();
    themes.value.push({
      ...source,
      id: newId(),
      name: `${source.name} (Copy)`,
      colors: { ...source.colors },
      isBuiltIn: false,
      createdAt: now,
      updatedAt: now,
    });
    await saveThemes();
  }

  return {
    themes,
    activeThemeId,
    activeTheme,
    customThemes,
    categories: THEME_CATEGORIES,
    loadThemes,
    saveTheme,
    deleteTheme,
    setActiveTheme,
    applyTheme: applyAndRemember,
    searchThemes,
    duplicateTheme,
  };
}

let pageStore: ThemesStore | undefined;

/** The one themes store of this page. */
export function useThemes(): ThemesStore {
  return (pageStore ??= createThemesStore());
}
