// Where a new widget goes: the menu point, the middle of what the user sees, a drop point, or,
// when there is no canvas to measure, the next cell of a five-column cascade.
import type { DashboardLayout, WidgetAppearance } from "@/types/records";
import {
  DEFAULT_WIDGET_SIZE,
  clientToCanvas,
  gridSizeOf,
  snapGridOf,
  snapPoint,
  zoomOf,
  type CanvasView,
  type Point,
} from "./canvasGeometry";

const CASCADE_COLUMNS = 5;
const CASCADE_CELL = 140;

type Size = Pick<WidgetAppearance, "width" | "height">;

/** The middle of the visible part of the canvas, for a widget of the given size, at least 0. */
export function visibleCentre(view: CanvasView, zoom: number, size: Size): Point {
  const width = size.width ?? DEFAULT_WIDGET_SIZE;
  const height = size.height ?? DEFAULT_WIDGET_SIZE;
  return {
    x: Math.max(0, view.width / zoom / 2 - width / 2 + view.scrollLeft / zoom),
    y: Math.max(0, view.height / zoom / 2 - height / 2 + view.scrollTop / zoom),
  };
}

export function cascadeCell(count: number, gridSize: number): Point {
  const step = CASCADE_CELL + gridSize;
  return {
    x: (count % CASCADE_COLUMNS) * step,
    y: Math.floor(count / CASCADE_COLUMNS) * step,
  };
}

export interface PlacementInput {
  layout: DashboardLayout | null | undefined;
  /** The canvas element's box, or null when it is not there. */
  view: CanvasView | null;
  /** How many widgets the workspace holds already. */
  count: number;
  size: Size;
}

/** A widget saved from the editor: at the last canvas right-click, else centred, both snapped. */
export function editorPlacement(input: PlacementInput, menuClientPoint: Point | null): Point {
  const grid = snapGridOf(input.layout);
  if (!input.view) return cascadeCell(input.count, gridSizeOf(input.layout));
  const zoom = zoomOf(input.layout);
  if (menuClientPoint) return snapPoint(clientToCanvas(menuClientPoint, input.view, zoom), grid);
  return snapPoint(visibleCentre(input.view, zoom, input.size), grid);
}

/** A widget picked in the template panel: centred and not snapped. */
export function templatePlacement(input: PlacementInput): Point {
  if (!input.view) return cascadeCell(input.count, gridSizeOf(input.layout));
  return visibleCentre(input.view, zoomOf(input.layout), input.size);
}

/** A template dropped on the canvas: the drop point, snapped, possibly negative at the edges. */
export function dropPlacement(
  layout: DashboardLayout | null | undefined,
  view: CanvasView,
  client: Point,
): Point {
  return snapPoint(clientToCanvas(client, view, zoomOf(layout)), snapGridOf(layout));
}
