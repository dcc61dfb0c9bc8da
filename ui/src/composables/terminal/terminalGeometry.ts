// Where in-app terminal windows open and what the page keeps of them: one place and size per
// widget whose window is open, under "terminal-positions" in the shared browser storage.

export const TERMINAL_POSITIONS_KEY = "terminal-positions";
export const DEFAULT_TERMINAL_SIZE = { width: 800, height: 600 } as const;
/** The first window's corner and each further window's step down and right. */
export const CASCADE_START = 100;
export const CASCADE_STEP = 30;
/** The smallest size a resize drag makes. */
export const MIN_TERMINAL_SIZE = { width: 400, height: 300 } as const;

export interface Point {
  x: number;
  y: number;
}
export interface Size {
  width: number;
  height: number;
}
export interface TerminalGeometry {
  position: Point;
  size: Size;
}

/** A window's place when nothing is stored for its widget: down the cascade of open windows. */
export function defaultGeometry(openWindows: number): TerminalGeometry {
  const offset = CASCADE_START + CASCADE_STEP * openWindows;
  return { position: { x: offset, y: offset }, size: { ...DEFAULT_TERMINAL_SIZE } };
}

const isNumber = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);

function asGeometry(value: unknown): TerminalGeometry | undefined {
  const g = value as { position?: Partial<Point>; size?: Partial<Size> } | null;
  const p = g?.position;
  const s = g?.size;
  if (!p || !s || !isNumber(p.x) || !isNumber(p.y) || !isNumber(s.width) || !isNumber(s.height)) {
    return undefined;
  }
  return { position: { x: p.x, y: p.y }, size: { width: s.width, height: s.height } };
}

/** The stored geometry of one widget's window; none when absent, malformed or unreadable. */
export function readStoredGeometry(
  widgetId: string,
  storage: Storage = localStorage,
): TerminalGeometry | undefined {
  try {
    const text = storage.getItem(TERMINAL_POSITIONS_KEY);
    if (text === null) return undefined;
    const all = JSON.parse(text) as unknown;
    if (all === null || typeof all !== "object" || Array.isArray(all)) {
      throw new Error("the stored positions are not an object");
    }
    if (!Object.hasOwn(all, widgetId)) return undefined;
    return asGeometry((all as Record<string, unknown>)[widgetId]);
  } catch (error) {
    console.error("Failed to parse terminal positions:", error);
    return undefined;
  }
}

/** Rewrites the stored geometry from the windows open now, one member per widget. */
export function writeStoredGeometry(
  windows: readonly ({ widgetId: string } & TerminalGeometry)[],
  storage: Storage = localStorage,
): void {
  const all: Record<string, TerminalGeometry> = {};
  for (const w of windows) all[w.widgetId] = { position: { ...w.position }, size: { ...w.size } };
  try {
    storage.setItem(TERMINAL_POSITIONS_KEY, JSON.stringify(all));
  } catch (error) {
    console.error("Failed to save terminal positions:", error);
  }
}

const within = (value: number, low: number, high: number) => Math.min(Math.max(value, low), high);

/**
 * A restored window put wholly inside the page's view, so its header (title, minimize, close)
 * can be reached: a size larger than the view shrinks to it, a place out of view moves in.
 * A view without a size yet (not laid out) leaves the geometry as it is.
 */
export function clampIntoView(geometry: TerminalGeometry, view: Size): TerminalGeometry {
  if (!(view.width > 0 && view.height > 0)) return geometry;
  const width = Math.min(geometry.size.width, view.width);
  const height = Math.min(geometry.size.height, view.height);
  return {
    position: {
      x: within(geometry.position.x, 0, view.width - width),
      y: within(geometry.position.y, 0, view.height - height),
    },
    size: { width, height },
  };
}

/** The size a resize drag gives: the size at the press plus the distance moved, never too small. */
export function resizedSize(start: Size, moved: Point): Size {
  return {
    width: Math.max(MIN_TERMINAL_SIZE.width, start.width + moved.x),
    height: Math.max(MIN_TERMINAL_SIZE.height, start.height + moved.y),
  };
}
