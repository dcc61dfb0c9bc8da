// Lint rules for the pages: correctness only; Prettier owns the layout.
import js from "@eslint/js";
import { defineConfig } from "eslint/config";
import pluginVue from "eslint-plugin-vue";
import globals from "globals";
import tseslint from "typescript-eslint";
import vueParser from "vue-eslint-parser";

// Where page code goes: the logic sits below the components and never reaches up into them, and
// test code stays in tests and src/testing/.
const testCode = {
  group: ["vitest", "vitest/*", "@/testing", "@/testing/*", "**/testing/*"],
  message: "Test code is imported by tests only.",
};
const components = {
  group: ["@/components", "@/components/*", "**/components/*"],
  message: "Logic sits below the components: what both use belongs in composables/ or types/.",
};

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
  {
    files: ["src/**/*.{ts,vue}"],
    ignores: ["**/*.test.ts", "src/testing/**"],
    rules: { "no-restricted-imports": ["error", { patterns: [testCode] }] },
  },
  {
    files: ["src/{composables,stores}/**/*.ts"],
    rules: { "no-restricted-imports": ["error", { patterns: [components] }] },
  },
  {
    files: ["src/{composables,stores}/**/*.ts"],
    ignores: ["**/*.test.ts"],
    rules: { "no-restricted-imports": ["error", { patterns: [testCode, components] }] },
  },
  {
    files: ["src/composables/*.ts", "src/components/**/use*.ts"],
    ignores: ["**/*.test.ts"],
    rules: {
      "no-restricted-syntax": [
        "error",
        { selector: "Program", message: "An area's logic lives in src/composables/<area>/." },
      ],
    },
  },
  // Layout rules that would fight Prettier's output.
  pluginVue.configs["no-layout-rules"],
  { rules: { "no-unexpected-multiline": "off" } },
);
