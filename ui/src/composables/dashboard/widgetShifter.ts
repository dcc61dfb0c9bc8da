// Draws widgets of the canvas shifted from their stored places by a transform on their own
// elements: a step of a moving group then changes the look of its members alone, with no redraw
// of the page's widgets and, their layers being their own, none of the canvas under them.
import type { Point } from "./canvasGeometry";

export type DrawShifts = (shifts: ReadonlyMap<string, Point> | null) => void;

/** Shifts the widget elements under the root by id; null puts every shifted one back. */
export function widgetShifter(root: () => HTMLElement | null): DrawShifts {
  let elements: Map<string, HTMLElement> | null = null;
  // Each shifted element and the shift it shows: a step of the group that leaves a member where
  // it is (most do, on a grid) does not touch its style.
  const shifted = new Map<HTMLElement, string>();
  return (shifts) => {
    if (!shifts) {
      for (const element of shifted.keys()) element.style.transform = "";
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
      const transform = `translate(${x}px, ${y}px)`;
      if (shifted.get(element) === transform) continue;
      element.style.transform = transform;
      shifted.set(element, transform);
    }
  };
}
