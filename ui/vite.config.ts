import { resolve } from "node:path";
import vue from "@vitejs/plugin-vue";
import { defineConfig } from "vitest/config";
import { linkLastSheets } from "./linkLastSheets";
import { themeBackgrounds } from "./themeBackgrounds";

const root = import.meta.dirname;

export default defineConfig({
  plugins: [
    vue(),
    // The stand-alone pages link the global sheet last; the main page carries its own copy.
    linkLastSheets(root, {
      "tray.html": ["src/styles/tray.css", "src/styles/global.css"],
      "anchor-quick-access.html": ["src/styles/tray.css", "src/styles/global.css"],
      "anchor.html": ["src/styles/global.css"],
    }),
    themeBackgrounds(),
  ],
  resolve: {
    alias: { "@": resolve(root, "src") },
  },
  // The native side serves dist/ from its own scheme; absolute paths keep every reference a table key.
  base: "/",
  build: {
    outDir: "dist",
    emptyOutDir: true,
    rollupOptions: {
      input: {
        main: resolve(root, "index.html"),
        tray: resolve(root, "tray.html"),
        anchor: resolve(root, "anchor.html"),
        anchor_quick_access: resolve(root, "anchor-quick-access.html"),
      },
    },
  },
  test: {
    environment: "happy-dom",
    include: ["src/**/*.test.ts"],
    // A loaded machine can take seconds to mount a whole dashboard; a test waits on state, never on
    // the clock, so the bound only catches a test that hangs.
    testTimeout: 60_000,
    hookTimeout: 60_000,
  },
});
