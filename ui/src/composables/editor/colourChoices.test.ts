import { afterEach, describe, expect, it } from "vitest";
import { THEME_COLOUR_CHOICES, isTokenReference, shownColour } from "./colourChoices";

describe("colour texts", () => {
  afterEach(() => document.documentElement.removeAttribute("style"));

  it("offers thirteen tokens in order, without the hover background", () => {
    expect(THEME_COLOUR_CHOICES.map((c) => `${c.label}=${c.value}`)).toEqual([
      "bg-primary=var(--bg-primary)",
      "bg-secondary=var(--bg-secondary)",
      "bg-tertiary=var(--bg-tertiary)",
      "text-primary=var(--text-primary)",
      "text-secondary=var(--text-secondary)",
      "text-tertiary=var(--text-tertiary)",
      "border-color=var(--border-color)",
      "accent-primary=var(--accent-primary)",
      "accent-secondary=var(--accent-secondary)",
      "success=var(--success)",
      "warning=var(--warning)",
      "error=var(--error)",
      "info=var(--info)",
    ]);
  });

  it.each([
    ["var(--accent-primary)", "#3b82f6"],
    ["var(--bg-primary)", "#fafafa"], // the token's value is trimmed
    ["var(--accent-color)", "#cccccc"], // not defined on the page
    ["", "#cccccc"],
    [null, "#cccccc"],
    ["#0066cc", "#0066cc"],
    ["rgba(0, 0, 0, 0.5)", "rgba(0, 0, 0, 0.5)"],
    ["red", "red"],
  ])("%s shows as %s", (text, shown) => {
    const root = document.documentElement.style;
    root.setProperty("--accent-primary", "#3b82f6");
    root.setProperty("--bg-primary", "  #fafafa ");
    expect(shownColour(text)).toBe(shown);
  });

  it.each([
    ["var(--success)", true],
    ["var(-success)", false],
    [" var(--success)", false],
    ["VAR(--success)", false],
    ["", false],
  ])("%s is a token reference: %s", (text, token) => {
    expect(isTokenReference(text)).toBe(token);
  });
});
