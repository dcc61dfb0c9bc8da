// Draws widgets of the canvas shifted from their stored places by a transform on their own
// elements: a step of a moving group then changes the look of its members alone, with no redraw
// of the page's widgets and, their layers being their own, none of the canvas under them.
import type { Point } from "./canvasGeometry";

export type DrawShifts = (shifts: ReadonlyMap<string, Point> | null) => void;

/** Shifts the widget elements under the root by id; null puts every shifted one back. */
export function widgetShifter(root: () => HTMLElement | null): DrawShifts {
  let elements: Map<string, HTMLElement> | null = null;
  const shifted = new Set<HTMLElement>();
  return (shifts) => {
    if (!shifts) {
      for (const element of shifted) element.style.transform = "";
      shifted.clear();
      elements = null;
      return;
    }
    // Looked up once per move: the widgets stay the same elements while it lasts.
    elements ??= new Map(
      Array.from(root()?.querySelectorAll<HTMLElement>("[data-widget-id]") ?? [], (e) => [
        e.dataset.widgetId ?? "",
        e,
      ]),
    );
    for (const [id, { x, y }] of shifts) {
      const element = elements.get(id);
      if (!element) continue;
      element.style.transform = `translate(${x}px, ${y}px)`;
      shifted.add(element);
    }
  };
}
