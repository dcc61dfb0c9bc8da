// The background colour of each built-in theme, in list order, beside the pages as
// "theme-backgrounds.json": the program shows the active theme's background in the main window
// before the page has drawn, and the built-in themes are known to the pages only.
import type { Plugin } from "vite";
import { BUILT_IN_THEME_DATA } from "./src/stores/builtInThemes";

export function themeBackgrounds(): Plugin {
  return {
    name: "tessaline:theme-backgrounds",
    apply: "build",
    generateBundle() {
      const backgrounds = BUILT_IN_THEME_DATA.map(({ id, colors }) => [id, colors.bgPrimary]);
      this.emitFile({
        type: "asset",
        fileName: "theme-backgrounds.json",
        source: JSON.stringify(backgrounds),
      });
    },
  };
}
