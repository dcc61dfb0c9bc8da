// Where a help tip goes: below its target, kept inside the window, above the target when needed.

export const TIP_WIDTH = 320;
export const TIP_HEIGHT = 150;
const GAP = 12;
const MARGIN = 16;

export interface TargetRect {
  top: number;
  bottom: number;
  left: number;
  width: number;
}

export function placeTooltip(
  target: TargetRect,
  windowWidth: number,
  windowHeight: number,
): { top: number; left: number } {
  let top = target.bottom + GAP;
  let left = target.left + target.width / 2 - TIP_WIDTH / 2;
  if (left + TIP_WIDTH > windowWidth - MARGIN) left = windowWidth - TIP_WIDTH - MARGIN;
  if (left < MARGIN) left = MARGIN;
  if (top + TIP_HEIGHT > windowHeight - MARGIN) top = target.top - TIP_HEIGHT - GAP;
  if (top < MARGIN) top = MARGIN;
  return { top, left };
}
