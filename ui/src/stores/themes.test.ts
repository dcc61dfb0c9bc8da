import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge, removeFakeBridge, type FakeBridge } from "@/testing/fakeBridge";
import type { Theme } from "@/types/records";
import {
  ACTIVE_THEME_TOKENS_KEY,
  applyRememberedTheme,
  applyTheme,
  builtInThemes,
  createThemesStore,
  type PageTheme,
} from "./themes";

// The theme tables, transcribed row for row.
const NAMES = `
theme-light|Light|Default light theme|rgba(0, 0, 0, 0.1)|rgba(0, 0, 0, 0.2)
theme-dark|Dark|Default dark theme|rgba(0, 0, 0, 0.3)|rgba(0, 0, 0, 0.5)
theme-soft-blue|Soft Blue|Calm pastel blue theme|rgba(91, 155, 213, 0.15)|rgba(91, 155, 213, 0.25)
theme-mint-green|Mint Green|Fresh mint pastel theme|rgba(74, 222, 128, 0.15)|rgba(74, 222, 128, 0.25)
theme-lavender|Lavender|Gentle lavender pastel theme|rgba(167, 139, 250, 0.15)|rgba(167, 139, 250, 0.25)
theme-midnight-blue|Midnight Blue|Deep blue dark theme|rgba(0, 0, 0, 0.3)|rgba(0, 0, 0, 0.5)
theme-rose|Rose|Delicate rose pastel theme|rgba(251, 113, 133, 0.15)|rgba(251, 113, 133, 0.25)
theme-sky|Sky|Airy sky blue pastel theme|rgba(56, 189, 248, 0.15)|rgba(56, 189, 248, 0.25)
theme-sage|Sage|Muted sage green pastel theme|rgba(122, 168, 122, 0.15)|rgba(122, 168, 122, 0.25)
theme-cream|Cream|Warm neutral cream pastel theme|rgba(196, 167, 119, 0.15)|rgba(196, 167, 119, 0.25)
theme-forest-dark|Forest Dark|Deep forest green dark theme|rgba(0, 0, 0, 0.3)|rgba(0, 0, 0, 0.5)
theme-purple-haze|Purple Haze|Deep purple dark theme|rgba(0, 0, 0, 0.3)|rgba(0, 0, 0, 0.5)
theme-cyberpunk|Cyberpunk|Neon cyan cyberpunk dark theme|rgba(0, 229, 255, 0.2)|rgba(0, 229, 255, 0.3)
theme-ember|Ember|Warm ember dark theme|rgba(255, 111, 0, 0.2)|rgba(255, 111, 0, 0.3)
`;
const SURFACES = `
theme-light|#ffffff|#f5f5f5|#e5e5e5|#d4d4d4|#1f2937|#4b5563|#9ca3af|#d1d5db
theme-dark|#1f2937|#111827|#374151|#4b5563|#f9fafb|#d1d5db|#9ca3af|#4b5563
theme-soft-blue|#f0f4f8|#e3edf7|#d1e0ed|#c2d4e6|#2d3748|#4a5568|#718096|#cbd5e0
theme-mint-green|#f0fdf4|#dcfce7|#bbf7d0|#a7f3d0|#1e3a2a|#365c48|#6b9080|#86efac
theme-lavender|#faf5ff|#f3e8ff|#e9d5ff|#d8b4fe|#3b2563|#5b3d88|#8b5cf6|#c4b5fd
theme-midnight-blue|#0f172a|#1e293b|#334155|#475569|#f1f5f9|#cbd5e1|#94a3b8|#475569
theme-rose|#fff1f2|#ffe4e6|#fecdd3|#fda4af|#881337|#9f1239|#be123c|#fda4af
theme-sky|#f0f9ff|#e0f2fe|#bae6fd|#7dd3fc|#082f49|#0c4a6e|#075985|#7dd3fc
theme-sage|#f5f7f5|#e8ebe8|#d4dcd4|#c0cdc0|#2d3e2d|#3e5a3e|#5a7a5a|#a8bba8
theme-cream|#fefcf3|#faf8f0|#f5f1e3|#ebe5d1|#3e3829|#5d5445|#7d7461|#d4c9b0
theme-forest-dark|#0a1f1a|#1a2f26|#2d4a3e|#3d5a4e|#e8f5e9|#c8e6c9|#a5d6a7|#3d5a4e
theme-purple-haze|#1a0f2e|#2d1b4e|#432874|#5a3a94|#f3e5f5|#e1bee7|#ce93d8|#5a3a94
theme-cyberpunk|#0a0e1a|#151a2e|#1f2940|#2a3a56|#e0f7fa|#b2ebf2|#80deea|#2a3a56
theme-ember|#1a0f0a|#2d1a12|#4a2e1e|#5d3a28|#fff3e0|#ffe0b2|#ffcc80|#5d3a28
`;
const ACCENTS = `
theme-light|#3b82f6|#60a5fa|#10b981|#f59e0b|#ef4444|#3b82f6
theme-dark|#3b82f6|#60a5fa|#10b981|#f59e0b|#ef4444|#3b82f6
theme-soft-blue|#5b9bd5|#7cb0e0|#68d391|#f6ad55|#fc8181|#63b3ed
theme-mint-green|#4ade80|#6ee7a8|#34d399|#fbbf24|#f87171|#60a5fa
theme-lavender|#a78bfa|#c4b5fd|#6ee7b7|#fcd34d|#f472b6|#a78bfa
theme-midnight-blue|#3b82f6|#60a5fa|#10b981|#f59e0b|#ef4444|#3b82f6
theme-rose|#fb7185|#fda4af|#86efac|#fcd34d|#f87171|#c084fc
theme-sky|#38bdf8|#7dd3fc|#86efac|#fde047|#fca5a5|#60a5fa
theme-sage|#7aa87a|#9bc09b|#86efac|#fde047|#fca5a5|#93c5fd
theme-cream|#c4a777|#d4bd93|#a3d9a5|#f4c542|#e89394|#9fc4e8
theme-forest-dark|#4caf50|#66bb6a|#66bb6a|#ffb74d|#ef5350|#42a5f5
theme-purple-haze|#9c27b0|#ba68c8|#66bb6a|#ffb74d|#ef5350|#7e57c2
theme-cyberpunk|#00e5ff|#18ffff|#00e676|#ffd740|#ff1744|#00b0ff
theme-ember|#ff6f00|#ff9100|#66bb6a|#ffb74d|#ef5350|#42a5f5
`;

const rows = (table: string) =>
  table
    .trim()
    .split("\n")
    .map((line) => line.split("|"));
const surfaces = new Map(rows(SURFACES).map(([id, ...rest]) => [id, rest]));
const accents = new Map(rows(ACCENTS).map(([id, ...rest]) => [id, rest]));
const expected = rows(NAMES).map(([id, name, description, shadowMd, shadowLg]) => {
  const [
    bgPrimary,
    bgSecondary,
    bgTertiary,
    bgHover,
    textPrimary,
    textSecondary,
    textTertiary,
    borderColor,
  ] = surfaces.get(id)!;
  const [accentPrimary, accentSecondary, success, warning, error, info] = accents.get(id)!;
  return {
    id,
    name,
    description,
    colors: {
      bgPrimary,
      bgSecondary,
      bgTertiary,
      bgHover,
      textPrimary,
      textSecondary,
      textTertiary,
      borderColor,
      accentPrimary,
      accentSecondary,
      success,
      warning,
      error,
      info,
      shadowMd,
      shadowLg,
    },
  };
});

/** The main document's head script that sets the remembered colours, as the program serves it. */
const headScript = (() => {
  const page = new DOMParser().parseFromString(
    readFileSync(resolve(import.meta.dirname, "../../index.html"), "utf8"),
    "text/html",
  );
  const script = Array.from(page.head.querySelectorAll("script:not([src])")).find((s) =>
    s.textContent?.includes(ACTIVE_THEME_TOKENS_KEY),
  );
  if (!script?.textContent) throw new Error("index.html sets no remembered colours");
  return new Function(script.textContent) as () => void;
})();

function tokensOnRoot(): Record<string, string> {
  const style = document.documentElement.style;
  const result: Record<string, string> = {};
  for (let i = 0; i < style.length; i++) {
    const name = style.item(i);
    result[name] = style.getPropertyValue(name);
  }
  return result;
}

function custom(id: string, name = id): Theme {
  return {
    id,
    name,
    description: null,
    colors: { ...expected[0].colors, shadowMd: null, shadowLg: null },
    isBuiltIn: false,
    createdAt: "2025-01-01T00:00:00.000Z",
    updatedAt: "2025-01-01T00:00:00.000Z",
  };
}

describe("built-in themes and design tokens", () => {
  beforeEach(() => document.documentElement.removeAttribute("style"));

  it("lists the fourteen themes in order with the tables' values", () => {
    const themes = builtInThemes();
    expect(
      themes.map(({ id, name, description, colors }) => ({ id, name, description, colors })),
    ).toEqual(expected);
    expect(themes.every((t) => t.isBuiltIn === true)).toBe(true);
  });

  it.each(expected)("$name sets the nineteen tokens", (theme) => {
    const c = theme.colors;
    applyTheme(builtInThemes().find((t) => t.id === theme.id)!);
    expect(tokensOnRoot()).toEqual({
      "--bg-primary": c.bgPrimary,
      "--bg-secondary": c.bgSecondary,
      "--bg-tertiary": c.bgTertiary,
      "--bg-hover": c.bgHover,
      "--text-primary": c.textPrimary,
      "--text-secondary": c.textSecondary,
      "--text-tertiary": c.textTertiary,
      "--border-color": c.borderColor,
      "--border-light": c.bgTertiary,
      "--accent-primary": c.accentPrimary,
      "--accent-secondary": c.accentSecondary,
      "--accent-hover": c.accentSecondary,
      "--success": c.success,
      "--warning": c.warning,
      "--error": c.error,
      "--danger-color": c.error,
      "--info": c.info,
      "--shadow-md": `0 4px 6px -1px ${c.shadowMd}, 0 2px 4px -1px ${c.shadowMd}`,
      "--shadow-lg": `0 10px 15px -3px ${c.shadowLg}, 0 4px 6px -2px ${c.shadowLg}`,
    });
  });

  it("keeps earlier shadows when a theme has none", () => {
    applyTheme(builtInThemes()[0]);
    const before = tokensOnRoot()["--shadow-md"];
    applyTheme({ ...custom("c"), createdAt: new Date(), updatedAt: new Date() });
    expect(tokensOnRoot()["--shadow-md"]).toBe(before);
  });
});

describe("themes store", () => {
  let fake: FakeBridge;
  let file: Theme[];
  beforeEach(() => {
    vi.spyOn(console, "log").mockImplementation(() => {});
    vi.spyOn(console, "error").mockImplementation(() => {});
    file = [custom("mine", "Mine")];
    fake = installFakeBridge();
    fake
      .on("load_themes", () => file)
      .on("save_themes", (args) => {
        file = args.themes as Theme[];
        return null;
      })
      .on("load_active_theme", () => "theme-light")
      .on("save_active_theme", () => null);
  });
  afterEach(() => {
    removeFakeBridge();
    vi.restoreAllMocks();
    delete window.__TESSALINE_THEME__;
  });

  it("lists built-in themes then stored ones and takes the stored active id", async () => {
    fake.on("load_active_theme", () => "mine");
    const store = createThemesStore();
    await store.loadThemes();
    expect(store.themes.value.map((t) => t.id)).toEqual([...expected.map((t) => t.id), "mine"]);
    expect(store.activeTheme.value?.id).toBe("mine");
    expect(store.themes.value[14].createdAt).toBeInstanceOf(Date);
  });

  it("marks the theme the program starts with as active before its load answers", async () => {
    fake.on("load_active_theme", () => "theme-dark");
    window.__TESSALINE_THEME__ = { id: "theme-dark", background: "#1a1a1a" };
    const store = createThemesStore();
    expect(store.activeThemeId.value).toBe("theme-dark");
    await store.loadThemes();
    expect(store.activeThemeId.value).toBe("theme-dark");
  });

  it("does not erase the stored custom themes after a failed load", async () => {
    fake.on("load_themes", () => {
      throw "Failed to read themes file: Input/output error (os error 5)";
    });
    const store = createThemesStore();
    await store.loadThemes();
    expect(store.themes.value).toHaveLength(14);

    const added = { ...custom("new"), createdAt: new Date(), updatedAt: new Date() } as PageTheme;
    await expect(store.saveTheme(added)).rejects.toThrow(
      /not overwritten: Failed to read themes file/,
    );
    expect(file.map((t) => t.id)).toEqual(["mine"]);

    // Once the file reads again, the save keeps what it holds and adds the new one.
    fake.on("load_themes", () => file);
    await store.duplicateTheme("theme-dark");
    expect(file.map((t) => t.name)).toEqual(["new", "Dark (Copy)", "Mine"]);
  });

  it("refuses to delete a built-in theme and falls back to Light when the active one goes", async () => {
    fake.on("load_active_theme", () => "mine");
    const store = createThemesStore();
    await store.loadThemes();
    await expect(store.deleteTheme("theme-dark")).rejects.toThrow("Cannot delete built-in theme");
    await store.deleteTheme("mine");
    expect(store.activeThemeId.value).toBe("theme-light");
    expect(fake.callsOf("save_active_theme")).toEqual([{ themeId: "theme-light" }]);
    expect(file).toEqual([]);
  });

  it("activates, applies and saves a theme; an unknown id fails", async () => {
    const store = createThemesStore();
    await store.loadThemes();
    await store.setActiveTheme("theme-ember");
    expect(tokensOnRoot()["--bg-primary"]).toBe("#1a0f0a");
    expect(fake.callsOf("save_active_theme")).toEqual([{ themeId: "theme-ember" }]);
    await expect(store.setActiveTheme("nope")).rejects.toThrow("Theme not found");
  });

  it("remembers the active theme's tokens, not a trial's, for the next start to set first", async () => {
    localStorage.clear();
    fake.on("load_active_theme", () => "theme-ember");
    const store = createThemesStore();
    await store.loadThemes();
    store.applyTheme(store.activeTheme.value!);
    const ember = tokensOnRoot();
    // A theme tried under the pointer is shown but not remembered.
    store.applyTheme(store.themes.value.find((t) => t.id === "theme-sky")!);
    const nextStart = (id: string, background: string) => {
      document.documentElement.removeAttribute("style");
      window.__TESSALINE_THEME__ = { id, background };
      applyRememberedTheme();
      return tokensOnRoot();
    };
    expect(nextStart("theme-ember", "#1a0f0a")).toEqual(ember);
    expect(ember["--bg-primary"]).toBe("#1a0f0a");
    await store.setActiveTheme("theme-sky");
    expect(nextStart("theme-sky", "#f0f9ff")["--bg-primary"]).toBe("#f0f9ff");
  });

  // The document's head script sets them before the style sheet paints, and the page's start
  // again as it mounts: both only for the theme the native side names, as long as its background
  // is the one they were taken with; else the window's background stays until the theme is in.
  const remembered = (id: unknown, background: unknown, tokens: unknown) =>
    JSON.stringify({ id, background, tokens });
  const ember: [string, string][] = [
    ["--bg-primary", "#1a0f0a"],
    ["--text-primary", "#fff3e0"],
  ];
  const handed = { id: "theme-ember", background: "#1a0f0a" };
  describe.each([
    ["the document's head script", () => headScript()],
    ["applyRememberedTheme", () => void applyRememberedTheme()],
  ])("%s", (_, applyRemembered) => {
    it.each([
      ["colours of the theme handed over", 2, handed, remembered("theme-ember", "#1a0f0a", ember)],
      ["another theme's", 0, handed, remembered("theme-dark", "#1f2937", ember)],
      ["its colours with another background", 0, handed, remembered("theme-ember", "#000", ember)],
      ["colours, no theme handed over", 0, undefined, remembered("theme-ember", "#1a0f0a", ember)],
      ["colours of the old form, without an id", 0, handed, JSON.stringify(ember)],
      ["nothing", 0, handed, ""],
      ["no JSON", 0, handed, "not json"],
      [
        "tokens of which one is well-formed",
        1,
        handed,
        remembered("theme-ember", "#1a0f0a", [["--bg-primary", "red"], ["--bg-secondary", 5], "x"]),
      ],
      ["tokens not in a list", 0, handed, remembered("theme-ember", "#1a0f0a", { a: "red" })],
    ])("remembered %s: sets %i tokens", (_, count, theme, stored) => {
      localStorage.clear();
      if (stored) localStorage.setItem(ACTIVE_THEME_TOKENS_KEY, stored);
      window.__TESSALINE_THEME__ = theme;
      document.documentElement.removeAttribute("style");
      applyRemembered();
      expect(Object.keys(tokensOnRoot())).toHaveLength(count);
      if (count === 2) expect(tokensOnRoot()).toEqual(Object.fromEntries(ember));
    });
  });

  it.each([
    ["PASTEL", ["Soft Blue", "Mint Green", "Lavender", "Rose", "Sky", "Sage", "Cream"]],
    ["dark", ["Dark", "Midnight Blue", "Forest Dark", "Purple Haze", "Cyberpunk", "Ember"]],
  ])("a search for %s finds %j", async (query, names) => {
    file = [];
    const store = createThemesStore();
    await store.loadThemes();
    expect(store.searchThemes(query).map((t) => t.name)).toEqual(names);
  });
});
