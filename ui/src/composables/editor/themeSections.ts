// How the theme menu sorts themes: the two one-click themes apart, the rest light or dark.
import type { PageTheme } from "@/stores/themes";

/** The themes the switcher's own buttons choose; the menu leaves them out. */
export const SWITCHER_THEME_IDS = ["theme-light", "theme-dark"] as const;

/**
 * Dark when the red component of `bgPrimary` ("#rrggbb") is below 128. The digits are read like
 * parseInt reads them, stopping at the first character that is not a hex digit; a colour written
 * any other way (rgb(...), a name) reads as light.
 */
export function isDarkTheme(theme: PageTheme): boolean {
  const red = parseInt(theme.colors.bgPrimary.substring(1, 3), 16);
  return red < 128;
}

export interface ThemeMenuSections {
  light: PageTheme[];
  dark: PageTheme[];
}

export function themeMenuSections(themes: readonly PageTheme[]): ThemeMenuSections {
  const sections: ThemeMenuSections = { light: [], dark: [] };
  for (const theme of themes) {
    if ((SWITCHER_THEME_IDS as readonly string[]).includes(theme.id)) continue;
    (isDarkTheme(theme) ? sections.dark : sections.light).push(theme);
  }
  return sections;
}

export const THEME_MENU_WIDTH = 200;
const MENU_GAP = 4;

/** Where the menu opens under its button, kept inside the window's width and off the left edge. */
export function placeThemeMenu(
  button: Pick<DOMRect, "bottom" | "left" | "right">,
  windowWidth: number,
): { top: number; left: number } {
  let left = button.left;
  if (left + THEME_MENU_WIDTH > windowWidth) left = button.right - THEME_MENU_WIDTH;
  return { top: button.bottom + MENU_GAP, left: Math.max(MENU_GAP, left) };
}
