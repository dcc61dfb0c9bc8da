// Colour texts of a widget's look: a literal CSS colour or a reference to a theme token.

/** The tokens the colour picker offers, in its order; `--bg-hover` is left out on purpose. */
export const THEME_COLOUR_CHOICES: readonly { label: string; value: string }[] = [
  "bg-primary",
  "bg-secondary",
  "bg-tertiary",
  "text-primary",
  "text-secondary",
  "text-tertiary",
  "border-color",
  "accent-primary",
  "accent-secondary",
  "success",
  "warning",
  "error",
  "info",
].map((token) => ({ label: token, value: `var(--${token})` }));

/** What a custom colour starts as when the user leaves a token. */
export const DEFAULT_CUSTOM_COLOUR = "#0066cc";

const UNKNOWN_SWATCH = "#cccccc";

export function isTokenReference(text: string | null | undefined): boolean {
  return (text ?? "").startsWith("var(--");
}

/** The colour a swatch shows: a token as the page currently resolves it, grey when it does not. */
export function shownColour(
  text: string | null | undefined,
  root: Element = document.documentElement,
): string {
  if (!text) return UNKNOWN_SWATCH;
  if (!isTokenReference(text)) return text;
  const end = text.indexOf(")");
  const property = text.slice("var(".length, end < 0 ? undefined : end);
  return getComputedStyle(root).getPropertyValue(property).trim() || UNKNOWN_SWATCH;
}
