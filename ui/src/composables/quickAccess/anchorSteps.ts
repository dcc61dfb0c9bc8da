// The anchor editor's size steps: the buttons move by one within their bounds, the wheel moves to
// the next even number within its own bounds.

export const DEFAULT_ANCHOR_COLOR = "var(--accent-primary)";
export const DEFAULT_ANCHOR_WIDTH = 30;
export const DEFAULT_ANCHOR_HEIGHT = 3;

export interface SizeRange {
  /** The lowest value the "-" button reaches. */
  buttonMin: number;
  /** The lowest value the wheel reaches. */
  wheelMin: number;
  max: number;
}

export const WIDTH_RANGE: SizeRange = { buttonMin: 15, wheelMin: 20, max: 500 };
export const HEIGHT_RANGE: SizeRange = { buttonMin: 1, wheelMin: 1, max: 20 };

const clamp = (value: number, min: number, max: number) => Math.min(max, Math.max(min, value));

/** One press of "-" (direction -1) or "+" (direction 1). */
export function buttonStep(value: number, direction: 1 | -1, range: SizeRange): number {
  return clamp(value + direction, range.buttonMin, range.max);
}

/**
 * One wheel notch: a positive delta (downwards) goes to the next lower even number, a negative one
 * to the next higher. Null when the value stays.
 */
export function wheelStep(value: number, deltaY: number, range: SizeRange): number | null {
  if (deltaY === 0) return null;
  const odd = Math.abs(value % 2) === 1;
  const step = odd ? 1 : 2;
  // Clamping also makes the height's step down from 2 give 1.
  const next = clamp(deltaY > 0 ? value - step : value + step, range.wheelMin, range.max);
  return next === value ? null : next;
}
