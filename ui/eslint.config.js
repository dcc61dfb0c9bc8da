// Lint rules for the pages: correctness only; Prettier owns the layout.
import js from "@eslint/js";
import { defineConfig } from "eslint/config";
import pluginVue from "eslint-plugin-vue";
import globals from "globals";
import tseslint from "typescript-eslint";
import vueParser from "vue-eslint-parser";

export default defineConfig(
  { ignores: ["dist/", "node_modules/"] },
  js.configs.recommended,
  tseslint.configs.recommended,
  pluginVue.configs["flat/recommended"],
  {
    files: ["**/*.vue"],
    languageOptions: {
      parser: vueParser,
      parserOptions: {
        parser: tseslint.parser,
        sourceType: "module",
        extraFileExtensions: [".vue"],
      },
    },
  },
  { files: ["src/**/*.{ts,vue}"], languageOptions: { globals: globals.browser } },
  { files: ["*.{js,ts}"], languageOptions: { globals: globals.node } },
  // The canvas's widget view keeps the program's own one-word component name.
  {
    files: ["src/components/dashboard/Widget.vue"],
    rules: { "vue/multi-word-component-names": "off" },
  },
  // Tests build small components inline next to the code they drive.
  { files: ["**/*.test.ts"], rules: { "vue/one-component-per-file": "off" } },
  // Layout rules that would fight Prettier's output.
  pluginVue.configs["no-layout-rules"],
  { rules: { "no-unexpected-multiline": "off" } },
);
