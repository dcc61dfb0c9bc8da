// What the appearance tab's number fields show, and how their typed text is stored.
import type { WidgetAppearance } from "@/types";

export type AppearanceNumber = "borderRadius" | "borderWidth" | "fontSize";

export const APPEARANCE_NUMBERS: readonly {
  label: string;
  member: AppearanceNumber;
  min: number;
  max: number;
  shown(appearance: WidgetAppearance): number;
}[] = [
  { label: "Radius", member: "borderRadius", min: 0, max: 50, shown: (a) => a.borderRadius || 8 },
  { label: "Border", member: "borderWidth", min: 0, max: 10, shown: (a) => a.borderWidth ?? 2 },
  { label: "Font", member: "fontSize", min: 8, max: 48, shown: (a) => a.fontSize || 14 },
];

/** The typed text as a plain number: an emptied field gives 0; the limits bind nothing. */
export function withNumber(
  appearance: WidgetAppearance,
  member: AppearanceNumber,
  text: string,
): WidgetAppearance {
  return { ...appearance, [member]: Number(text) };
}
