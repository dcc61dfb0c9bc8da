// The box style of a widget-shaped preview, taken from a widget's appearance.
import type { WidgetAppearance } from "@/types";

const DEFAULT_SIZE = 120;
const DEFAULT_FONT_SIZE = 14;

export function previewStyle(appearance: WidgetAppearance): Record<string, string> {
  return {
    background: appearance.backgroundColor,
    color: appearance.color,
    border: `${appearance.borderWidth ?? 0}px solid ${appearance.borderColor ?? "transparent"}`,
    borderRadius: `${appearance.borderRadius ?? 0}px`,
    width: `${appearance.width || DEFAULT_SIZE}px`,
    height: `${appearance.height || DEFAULT_SIZE}px`,
    fontSize: `${appearance.fontSize || DEFAULT_FONT_SIZE}px`,
  };
}
