// A widget's outer shadow as one picture drawn once and laid around each widget in nine pieces
// (a border image), in place of a blurred box shadow per widget: the blur is what makes drawing a
// canvas of hundreds of widgets slow in WebKit's GPU drawing. The picture is the shadow of a box
// just large enough that its edges are straight runs, cut out where the box is, as a box shadow
// is; stretched along a larger box it is the same shadow.

export interface ShadowLayer {
  colour: string;
  x: number;
  y: number;
  blur: number;
  spread: number;
}

export interface ShadowSlices {
  /** How far the picture reaches beyond the box on each side, in pixels. */
  outset: number;
  /** The width of each corner piece: the outset, the corner radius and the inside run. */
  slice: number;
  /** The picture's side: two corner pieces and the one-pixel run stretched between them. */
  size: number;
}

const LENGTH = /^-?\d*\.?\d+(px)?$/;

/** The layers of a computed `box-shadow` value ("rgb(0, 0, 0) 0px 2px 4px 0px, ..."); null for
 * none, an inset shadow or anything else this cannot draw. */
export function parseShadows(value: string): ShadowLayer[] | null {
  const text = value.trim();
  if (!text || text === "none") return null;
  const layers: ShadowLayer[] = [];
  // Commas inside colour functions do not separate layers.
  for (const part of text.split(/,(?![^(]*\))/)) {
    const tokens = part.trim().match(/[a-z-]+\([^)]*\)|\S+/gi) ?? [];
    const lengths: number[] = [];
    const colour: string[] = [];
    for (const token of tokens) {
      if (token === "inset") return null;
      if (LENGTH.test(token)) lengths.push(parseFloat(token));
      else colour.push(token);
    }
    if (lengths.length < 2 || lengths.length > 4 || colour.length !== 1) return null;
    const [x, y, blur = 0, spread = 0] = lengths;
    if (blur < 0) return null;
    layers.push({ colour: colour[0], x, y, blur, spread });
  }
  return layers;
}

/** How far a blur of this radius visibly reaches (three standard deviations, which are half
 * the radius), rounded up. */
const reach = (blur: number) => Math.ceil(blur * 1.5);

export function shadowSlices(layers: ShadowLayer[], radius: number): ShadowSlices {
  let outset = 0;
  let inside = 0;
  for (const { x, y, blur, spread } of layers) {
    const shift = Math.max(Math.abs(x), Math.abs(y));
    outset = Math.max(outset, reach(blur) + shift + spread);
    inside = Math.max(inside, reach(blur) + shift + Math.abs(spread));
  }
  outset = Math.max(0, Math.ceil(outset));
  const slice = outset + Math.ceil(radius) + Math.ceil(inside);
  return { outset, slice, size: 2 * slice + 1 };
}

/** Whether the pieces fit a box of this size: both inside runs must have room. */
export function slicesFit(slices: ShadowSlices, width: number, height: number): boolean {
  const corners = 2 * (slices.slice - slices.outset);
  return width >= corners && height >= corners;
}
