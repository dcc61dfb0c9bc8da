// The page's font list cut down to the families this machine has. WebKit looks each listed family
// up anew for every size and weight it lays out, and a family that is not installed costs as
// much as one that is: with a long list of other systems' fonts, the first layout of a frame of
// a few text sizes took a hundred milliseconds and more. A family that is not installed draws
// nothing, so the list of those that are draws the same text; it is found once the page has
// settled and used from the next start on (index.html sets it before the style sheet applies).

/** Browser storage of the families found installed, as a CSS font-family value. */
export const FONT_STACK_KEY = "fontStack";
/** The custom property of the style sheet's whole list (global.css). */
export const FULL_FONT_STACK_PROPERTY = "--font-stack-full";

/** Generic families are always there. */
const GENERIC = new Set([
  "serif",
  "sans-serif",
  "monospace",
  "cursive",
  "fantasy",
  "system-ui",
  "ui-serif",
  "ui-sans-serif",
  "ui-monospace",
  "ui-rounded",
]);

/** The width of a sample text in a CSS font; null where nothing can be measured. */
export type MeasureText = (font: string) => number | null;

/** The entries of a font-family list as written (quoted names keep their quotes). */
function familyEntries(list: string): string[] {
  return list
    .split(",")
    .map((entry) => entry.trim())
    .filter((entry) => entry.length > 0);
}

/** A task's pause between two measures, so that the looking up never holds a frame back. */
export type Pause = () => Promise<void>;

/** The entries of `list` that draw with a font of their own: a family that is not installed
 * measures as the generic family behind it, with either of two generics of unlike widths. Null
 * where text cannot be measured. */
export async function installedFamilies(
  list: string,
  measure: MeasureText,
  pause: Pause = () => new Promise((resolve) => setTimeout(resolve)),
): Promise<string[] | null> {
  const bases = ["monospace", "serif"].map((generic) => [generic, measure(`32px ${generic}`)]);
  if (bases.some(([, width]) => width === null)) return null;
  const installed: string[] = [];
  for (const entry of familyEntries(list)) {
    if (GENERIC.has(entry.toLowerCase())) {
      installed.push(entry);
      continue;
    }
    await pause();
    if (bases.some(([generic, width]) => measure(`32px ${entry}, ${generic}`) !== width))
      installed.push(entry);
  }
  return installed;
}

const SAMPLE = "Tessaline mmmwwwiii 0123456789 ÅÉÎÕÜ";

function canvasMeasure(): MeasureText {
  const context = document.createElement("canvas").getContext("2d");
  return (font) => {
    if (!context) return null;
    context.font = font;
    return context.measureText(SAMPLE).width;
  };
}

/** Finds the installed families of the style sheet's list and keeps them for the next start,
 * when they differ from those kept. */
export async function keepInstalledFontStack(
  storage: Storage = localStorage,
  measure: MeasureText = canvasMeasure(),
  pause?: Pause,
): Promise<void> {
  const full = getComputedStyle(document.documentElement)
    .getPropertyValue(FULL_FONT_STACK_PROPERTY)
    .trim();
  if (!full) return;
  const installed = await installedFamilies(full, measure, pause);
  if (!installed?.length) return;
  const value = installed.join(", ");
  try {
    if (storage.getItem(FONT_STACK_KEY) !== value) storage.setItem(FONT_STACK_KEY, value);
  } catch {
    // A full storage: the next start lays out with the whole list, as before.
  }
}
