import { describe, expect, it } from "vitest";
import { builtInThemes, createCustomTheme, type PageTheme } from "@/stores/themes";
import { isDarkTheme, placeThemeMenu, themeMenuSections } from "./themeSections";

function withBackground(bgPrimary: string): PageTheme {
  const theme = createCustomTheme("T", builtInThemes()[0]);
  theme.colors.bgPrimary = bgPrimary;
  return theme;
}

describe("theme menu sections", () => {
  it.each([
    ["#7fffff", true],
    ["#800000", false],
    ["#000000", true],
    ["#FFFFFF", false],
    ["#7Fabcd", true],
    ["#8z0000", true], // reading stops at "z": 8
    ["rgb(0, 0, 0)", false], // "gb" is no number
    ["black", false],
    ["", false],
  ])("a background of %s is dark: %s", (bgPrimary, dark) => {
    expect(isDarkTheme(withBackground(bgPrimary))).toBe(dark);
  });

  it("splits the built-in themes, leaving out Light and Dark, in store order", () => {
    const sections = themeMenuSections(builtInThemes());
    expect(sections.light.map((t) => t.name)).toEqual([
      "Soft Blue",
      "Mint Green",
      "Lavender",
      "Rose",
      "Sky",
      "Sage",
      "Cream",
    ]);
    expect(sections.dark.map((t) => t.name)).toEqual([
      "Midnight Blue",
      "Forest Dark",
      "Purple Haze",
      "Cyberpunk",
      "Ember",
    ]);
  });

  it.each([
    // button left, right, bottom; window width; expected top, left
    [100, 126, 30, 1000, 34, 100],
    [874, 900, 30, 1000, 34, 700], // 100 px from the right edge: moved left to fit
    [800, 826, 30, 1000, 34, 800], // exactly fits
    [50, 76, 30, 120, 34, 4], // moved left past the edge: kept 4 px in
    [0, 26, 10, 1000, 14, 4],
  ])(
    "a button at %d..%d opens the menu inside the window",
    (left, right, bottom, width, top, x) => {
      expect(placeThemeMenu({ left, right, bottom }, width)).toEqual({ top, left: x });
    },
  );
});
