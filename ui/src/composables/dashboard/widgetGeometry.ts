// A widget's look and the pointer arithmetic of its drag, resize and font-size wheel, in canvas
// units. A widget is drawn in canvas units; the canvas scales all of them at once by the zoom.
import type { Widget } from "@/types/records";
import { DEFAULT_WIDGET_SIZE, snapIf, type Point } from "./canvasGeometry";

export const MIN_WIDTH = 40;
export const MIN_HEIGHT = 30;
export const MIN_FONT_SIZE = 8;
export const MAX_FONT_SIZE = 72;
export const DEFAULT_FONT_SIZE = 14;

export const RESIZE_DIRECTIONS = ["n", "ne", "e", "se", "s", "sw", "w", "nw"] as const;
export type ResizeDirection = (typeof RESIZE_DIRECTIONS)[number];

// What the widget's sheet draws when the widget names nothing else: left out of the widget's own
// style, so that hundreds of widgets do not each keep a copy of the same declarations.
const SHEET_BORDER_WIDTH = 0;
const SHEET_BORDER_RADIUS = 0;
const SHEET_Z_INDEX = 1;

export function widgetStyle(
  widget: Widget,
  statusColour: string | null,
): Record<string, string | number> {
  const a = widget.appearance;
  const style: Record<string, string | number> = {
    left: `${widget.position.x}px`,
    top: `${widget.position.y}px`,
    width: `${a.width ?? DEFAULT_WIDGET_SIZE}px`,
    height: `${a.height ?? DEFAULT_WIDGET_SIZE}px`,
    backgroundColor: statusColour ?? a.backgroundColor,
    color: a.color,
  };
  const border = a.borderWidth ?? SHEET_BORDER_WIDTH;
  if (border !== SHEET_BORDER_WIDTH) {
    style.borderWidth = `${border}px`;
    style.borderColor = a.borderColor ?? "transparent";
  }
  const radius = a.borderRadius ?? SHEET_BORDER_RADIUS;
  if (radius !== SHEET_BORDER_RADIUS) style.borderRadius = `${radius}px`;
  const fontSize = a.fontSize ?? DEFAULT_FONT_SIZE;
  if (fontSize !== DEFAULT_FONT_SIZE) style.fontSize = `${fontSize}px`;
  // Stacking follows the stored value alone: selecting or dragging never raises a widget.
  if (widget.zIndex && widget.zIndex !== SHEET_Z_INDEX) style.zIndex = widget.zIndex;
  return style;
}

/** How far the widgets reach, right and down, in canvas units. */
export function contentExtent(widgets: Widget[]): { width: number; height: number } {
  let width = 0;
  let height = 0;
  for (const { position, appearance } of widgets) {
    width = Math.max(width, position.x + (appearance.width ?? DEFAULT_WIDGET_SIZE));
    height = Math.max(height, position.y + (appearance.height ?? DEFAULT_WIDGET_SIZE));
  }
  return { width, height };
}

/** The pointer's travel in canvas units. */
export function pointerDelta(start: Point, point: Point, zoom: number): Point {
  return { x: (point.x - start.x) / zoom, y: (point.y - start.y) / zoom };
}

/** Where a dragged widget goes: start plus the travel, snapped, never above or left of 0. */
export function draggedPosition(start: Point, delta: Point, grid: number | null): Point {
  return {
    x: Math.max(0, snapIf(start.x + delta.x, grid)),
    y: Math.max(0, snapIf(start.y + delta.y, grid)),
  };
}

export interface ResizeStart {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface ResizeResult {
  size: { width: number; height: number };
  /** Set for a west or north handle, whose resize moves the widget; it may go below 0. */
  position: Point | null;
}

export function resizeStart(widget: Widget): ResizeStart {
  return {
    x: widget.position.x,
    y: widget.position.y,
    width: widget.appearance.width ?? DEFAULT_WIDGET_SIZE,
    height: widget.appearance.height ?? DEFAULT_WIDGET_SIZE,
  };
}

export function resized(
  direction: ResizeDirection,
  start: ResizeStart,
  delta: Point,
  grid: number | null,
): ResizeResult {
  let { x, y, width, height } = start;
  if (direction.includes("e")) width = Math.max(MIN_WIDTH, Math.round(start.width + delta.x));
  if (direction.includes("w")) {
    width = Math.max(MIN_WIDTH, Math.round(start.width - delta.x));
    x = start.x + (start.width - width);
  }
  if (direction.includes("s")) height = Math.max(MIN_HEIGHT, Math.round(start.height + delta.y));
  if (direction.includes("n")) {
    height = Math.max(MIN_HEIGHT, Math.round(start.height - delta.y));
    y = start.y + (start.height - height);
  }
  const size = { width: snapIf(width, grid), height: snapIf(height, grid) };
  const moves = direction.includes("w") || direction.includes("n");
  return { size, position: moves ? { x: snapIf(x, grid), y: snapIf(y, grid) } : null };
}

/** Ctrl + wheel over a widget: one point bigger, or smaller for deltaY > 0, within 8 to 72. */
export function wheelFontSize(fontSize: number | null | undefined, deltaY: number): number {
  const next = (fontSize ?? DEFAULT_FONT_SIZE) + (deltaY > 0 ? -1 : 1);
  return Math.min(MAX_FONT_SIZE, Math.max(MIN_FONT_SIZE, next));
}
