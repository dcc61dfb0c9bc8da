// The bar's gradient: full colour at the screen edge, fading to 60 % towards the screen's inside.

export const ACCENT_FALLBACK = "var(--accent-primary)";

const AWAY_FROM_EDGE: Record<string, string> = {
  top: "to bottom",
  bottom: "to top",
  left: "to right",
  right: "to left",
};

export function gradientDirection(edge: string): string {
  return AWAY_FROM_EDGE[edge] ?? AWAY_FROM_EDGE.top;
}

/** The preview's background; an empty colour previews in the accent colour, as the bar shows. */
export function previewGradient(color: string, edge: string): string {
  const c = color || ACCENT_FALLBACK;
  return (
    `linear-gradient(${gradientDirection(edge)}, ` +
    `color-mix(in srgb, ${c} 100%, transparent) 0%, ` +
    `color-mix(in srgb, ${c} 60%, transparent) 100%)`
  );
}
