import { afterEach, describe, expect, it, vi } from "vitest";
import {
  FONT_STACK_KEY,
  FULL_FONT_STACK_PROPERTY,
  installedFamilies,
  keepInstalledFontStack,
  type MeasureText,
} from "./fontStack";

const LIST = `-apple-system, BlinkMacSystemFont, "Segoe UI", Roboto, Cantarell, "Fira Sans", sans-serif`;
const now = async () => {};

/** A machine with these families, each of its own width; "Mono Metric" has monospace's. */
function machineWith(...families: string[]): MeasureText {
  const widths: Record<string, number> = { monospace: 600, serif: 500 };
  families.forEach((family, i) => (widths[family] = 700 + i));
  widths['"Mono Metric"'] = 600;
  return (font) => {
    const entries = font.replace(/^32px /, "").split(", ");
    return widths[entries.find((entry) => entry in widths) ?? "serif"];
  };
}

afterEach(() => {
  document.documentElement.removeAttribute("style");
  localStorage.clear();
  vi.restoreAllMocks();
});

describe("the page's font list", () => {
  it("keeps the installed families in their order, as written, and the generic one", async () => {
    const cases: [string, MeasureText, string[] | null][] = [
      [
        "two installed",
        machineWith("Cantarell", '"Fira Sans"'),
        ["Cantarell", '"Fira Sans"', "sans-serif"],
      ],
      ["none installed", machineWith(), ["sans-serif"]],
      ["one as wide as monospace", machineWith('"Mono Metric"'), ['"Mono Metric"', "sans-serif"]],
      ["nothing measured", () => null, null],
    ];
    for (const [what, measure, expected] of cases) {
      const list = what === "one as wide as monospace" ? `"Mono Metric", sans-serif` : LIST;
      expect(await installedFamilies(list, measure, now), what).toEqual(expected);
    }
  });

  it("is kept for the next start when it differs from the one kept", async () => {
    document.documentElement.style.setProperty(FULL_FONT_STACK_PROPERTY, LIST);
    const write = vi.spyOn(localStorage, "setItem");
    await keepInstalledFontStack(localStorage, machineWith("Roboto"), now);
    expect(localStorage.getItem(FONT_STACK_KEY)).toBe("Roboto, sans-serif");
    await keepInstalledFontStack(localStorage, machineWith("Roboto"), now);
    expect(write).toHaveBeenCalledTimes(1);
    await keepInstalledFontStack(localStorage, machineWith("Roboto", "Cantarell"), now);
    expect(localStorage.getItem(FONT_STACK_KEY)).toBe("Roboto, Cantarell, sans-serif");
    // Nothing measured: what was kept stays.
    await keepInstalledFontStack(localStorage, () => null, now);
    expect(localStorage.getItem(FONT_STACK_KEY)).toBe("Roboto, Cantarell, sans-serif");
  });
});
