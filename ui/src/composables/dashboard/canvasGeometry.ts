// Canvas units, zoom and grid: widget positions are stored unscaled and drawn at `zoom` pixels per
// unit; snapping rounds to the grid. Every reader of a layout goes through these rules.
import type { DashboardLayout } from "@/types/records";

export const ZOOM_MIN = 0.5;
export const ZOOM_MAX = 2;
export const ZOOM_STEP = 0.1;
export const GRID_MIN = 10;
export const GRID_MAX = 50;
export const GRID_STEP = 5;
export const DEFAULT_GRID_SIZE = 20;
/** Width and height of a widget that stores none. */
export const DEFAULT_WIDGET_SIZE = 120;

export interface Point {
  x: number;
  y: number;
}

/** The layout of a canvas without an active workspace. */
export function defaultLayout(): DashboardLayout {
  return { type: "grid", gridSize: DEFAULT_GRID_SIZE, snapToGrid: true, zoom: 1 };
}

/** A file written without a zoom reads back null; 0 would make the canvas vanish. */
export function zoomOf(layout: DashboardLayout | null | undefined): number {
  return layout?.zoom ? layout.zoom : 1;
}

/** The grid size shown by the grid lines and the toolbar, and used as the paste offset. */
export function gridSizeOf(layout: DashboardLayout | null | undefined): number {
  return layout?.gridSize ?? DEFAULT_GRID_SIZE;
}

/** The grid to snap to, or null when snapping is off. */
export function snapGridOf(layout: DashboardLayout | null | undefined): number | null {
  return layout?.snapToGrid === true && layout.gridSize ? layout.gridSize : null;
}

/** The nearest multiple of the grid; exactly halfway goes to the upper one. */
export function snap(value: number, grid: number): number {
  return Math.round(value / grid) * grid;
}

export function snapIf(value: number, grid: number | null): number {
  return grid ? snap(value, grid) : value;
}

export function snapPoint(point: Point, grid: number | null): Point {
  return { x: snapIf(point.x, grid), y: snapIf(point.y, grid) };
}

export function zoomedIn(zoom: number): number {
  return Math.min(ZOOM_MAX, zoom + ZOOM_STEP);
}

export function zoomedOut(zoom: number): number {
  return Math.max(ZOOM_MIN, zoom - ZOOM_STEP);
}

/** A wheel turned towards the user (deltaY > 0) zooms out; any other, a sideways one too, in. */
export function wheelZoom(zoom: number, deltaY: number): number {
  return deltaY > 0 ? zoomedOut(zoom) : zoomedIn(zoom);
}

export function gridSizeUp(size: number): number {
  return Math.min(GRID_MAX, size + GRID_STEP);
}

export function gridSizeDown(size: number): number {
  return Math.max(GRID_MIN, size - GRID_STEP);
}

export function wheelGridSize(size: number, deltaY: number): number {
  return deltaY > 0 ? gridSizeDown(size) : gridSizeUp(size);
}

export function zoomLabel(layout: DashboardLayout | null | undefined): string {
  return `${Math.round(zoomOf(layout) * 100)}%`;
}

/** The scrolling canvas element's box and scroll offsets. */
export interface CanvasView {
  left: number;
  top: number;
  width: number;
  height: number;
  scrollLeft: number;
  scrollTop: number;
}

export function canvasViewOf(element: HTMLElement): CanvasView {
  const rect = element.getBoundingClientRect();
  return {
    left: rect.left,
    top: rect.top,
    width: rect.width,
    height: rect.height,
    scrollLeft: element.scrollLeft,
    scrollTop: element.scrollTop,
  };
}

/** A client point in the canvas's content pixels (scrolled, not unscaled). */
export function clientToContent(client: Point, view: CanvasView): Point {
  return { x: client.x - view.left + view.scrollLeft, y: client.y - view.top + view.scrollTop };
}

/** A client point in canvas units. */
export function clientToCanvas(client: Point, view: CanvasView, zoom: number): Point {
  const content = clientToContent(client, view);
  return { x: content.x / zoom, y: content.y / zoom };
}
