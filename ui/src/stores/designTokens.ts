// The design tokens a theme sets on the root element, in the order they are set.
import type { ThemeColors } from "@/types/records";

type TokenSource = (colors: ThemeColors) => string | null | undefined;

const shadow = (first: string, second: string) => (colour: string | null | undefined) =>
  colour ? `${first}${colour}, ${second}${colour}` : null;
const shadowMd = shadow("0 4px 6px -1px ", "0 2px 4px -1px ");
const shadowLg = shadow("0 10px 15px -3px ", "0 4px 6px -2px ");

export const DESIGN_TOKENS: readonly [token: string, source: TokenSource][] = [
  ["--bg-primary", (c) => c.bgPrimary],
  ["--bg-secondary", (c) => c.bgSecondary],
  ["--bg-tertiary", (c) => c.bgTertiary],
  ["--bg-hover", (c) => c.bgHover],
  ["--text-primary", (c) => c.textPrimary],
  ["--text-secondary", (c) => c.textSecondary],
  ["--text-tertiary", (c) => c.textTertiary],
  ["--border-color", (c) => c.borderColor],
  ["--border-light", (c) => c.bgTertiary],
  ["--accent-primary", (c) => c.accentPrimary],
  ["--accent-secondary", (c) => c.accentSecondary],
  ["--accent-hover", (c) => c.accentSecondary],
  ["--success", (c) => c.success],
  ["--warning", (c) => c.warning],
  ["--error", (c) => c.error],
  ["--danger-color", (c) => c.error],
  ["--info", (c) => c.info],
  ["--shadow-md", (c) => shadowMd(c.shadowMd)],
  ["--shadow-lg", (c) => shadowLg(c.shadowLg)],
];

/** The token values of a theme; a token without a source value is left out (it keeps its value). */
export function themeTokens(colors: ThemeColors): [string, string][] {
  const result: [string, string][] = [];
  for (const [token, source] of DESIGN_TOKENS) {
    const value = source(colors);
    if (value !== null && value !== undefined) result.push([token, value]);
  }
  return result;
}
