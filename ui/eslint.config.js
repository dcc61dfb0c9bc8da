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

// The floor: a promise nobody awaits or catches loses its failure, and in a test an unawaited
// trigger() or flushPromises() lets the checks run before the page has answered.
const promiseRules = {
  "@typescript-eslint/no-floating-promises": "error",
  "@typescript-eslint/no-misused-promises": "error",
  "@typescript-eslint/await-thenable": "error",
};

export default defineConfig(
  // The canary is linted alone by the test run, where it must fail.
  { ignores: ["dist/", "node_modules/", "lint-canary/"] },
  js.configs.recommended,
  tseslint.configs.recommended,
  pluginVue.configs["flat/recommended"],
  {
    files: ["**/*.vue"],
    languageOptions: {
      parser: vueParser,
      parserOptions: { parser: tseslint.parser, sourceType: "module" },
    },
  },
  // Types from the project's own tsconfig.json. Every typed file names the same extensions: a
  // change between two files reloads the whole TypeScript project.
  {
    files: ["src/**/*.{ts,vue}", "lint-canary/*.{ts,vue}"],
    languageOptions: { parserOptions: { projectService: true, extraFileExtensions: [".vue"] } },
  },
  // The page code itself: the whole type-checked set.
  {
    files: ["src/**/*.ts", "lint-canary/*.ts"],
    ignores: ["**/*.test.ts", "src/testing/**"],
    extends: [tseslint.configs.recommendedTypeChecked],
  },
  // Components, tests and their helpers: the floor only. In tests the no-unsafe-* rules and
  // unbound-method stay off: `vi.fn()` mocks and spies.
  { files: ["**/*.vue", "**/*.test.ts", "src/testing/**"], rules: promiseRules },
  // Left out, each with the number of findings it would report:
  // unbound-method (27): composables hand out closures, never methods, though their interfaces
  // declare them in method shorthand.
  { files: ["src/**/*.ts"], rules: { "@typescript-eslint/unbound-method": "off" } },
  // only-throw-error (4): the bridge rejects with the command's error text, as the native side
  // sends it.
  { files: ["src/bridge/invoke.ts"], rules: { "@typescript-eslint/only-throw-error": "off" } },
  // no-unsafe-argument (4): a component imported into a .ts file is untyped to the linter's
  // TypeScript, which cannot read a .vue module (vue-tsc types it).
  { files: ["src/pages/*/*.ts"], rules: { "@typescript-eslint/no-unsafe-argument": "off" } },
  // no-base-to-string (1): a found value is compared as JavaScript's own text of it,
  // "[object Object]" included.
  {
    files: ["src/composables/execution/jsonPath.ts"],
    rules: { "@typescript-eslint/no-base-to-string": "off" },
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
