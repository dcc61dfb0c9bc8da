// The resize handles' soft shadow as pictures drawn once, each laid around its handle as the
// handle's border image: with a group of 50 selected, 400 handles blurred anew were most of the
// drawing of every step of the group. Where a page cannot draw them, the handles keep their box
// shadow.
import { onBeforeUnmount, shallowRef, type Ref } from "vue";
import { drawShadowPicture, type PictureBox } from "./useWidgetShadows";

/** The handles' shadow as the widget's sheet has it: `0 0 4px #0000004d`. */
const HANDLE_SHADOW = [{ colour: "#0000004d", x: 0, y: 0, blur: 4, spread: 0 }];
/** How far that blur visibly reaches (three standard deviations, half its radius each). */
export const HANDLE_SHADOW_OUTSET = 6;

/** The handles' border boxes (the drawn part and its transparent grip border), as the sheet
 * sizes them: round corners, and the bars across (top, bottom) and along (left, right). */
export const HANDLE_BOXES: Record<"corner" | "across" | "along", PictureBox> = {
  corner: { width: 24, height: 24, radius: 12 },
  across: { width: 40, height: 12, radius: 0 },
  along: { width: 12, height: 40, radius: 0 },
};

/** The `border-image` that lays a picture of this box's shadow around it, corner pieces of half
 * the picture each, so it lands unscaled. */
export function handleBorderImage(url: string, box: PictureBox, scale: number): string {
  const half = (length: number) => (length + 2 * HANDLE_SHADOW_OUTSET) / 2;
  const [y, x] = [half(box.height), half(box.width)];
  return `url(${url}) ${y * scale} ${x * scale} / ${y}px ${x}px / ${HANDLE_SHADOW_OUTSET}px stretch`;
}

/** Custom properties for the canvas: `--handle-<kind>-shadow` for each kind and
 * `--handle-box-shadow: none`, when every picture could be drawn; empty otherwise. */
export function useHandleShadows(): Ref<Record<string, string>> {
  const scale = Math.max(1, Math.ceil(window.devicePixelRatio || 1));
  const kinds = Object.entries(HANDLE_BOXES);
  const drawn = kinds.map(([, box]) =>
    drawShadowPicture(HANDLE_SHADOW, box, HANDLE_SHADOW_OUTSET, scale),
  );
  const urls = drawn.filter((url): url is string => url !== null);
  onBeforeUnmount(() => urls.forEach((url) => URL.revokeObjectURL(url)));
  if (urls.length !== kinds.length) return shallowRef({});
  const vars: Record<string, string> = { "--handle-box-shadow": "none" };
  kinds.forEach(([kind, box], i) => {
    vars[`--handle-${kind}-shadow`] = handleBorderImage(urls[i], box, scale);
  });
  return shallowRef(vars);
}
