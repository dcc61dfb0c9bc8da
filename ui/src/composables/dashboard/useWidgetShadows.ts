// The canvas's shadow pictures (see shadowSlices.ts): one per look and corner radius in use,
// drawn from the theme's current `--shadow-md` and anew when the theme or colour scheme changes,
// each laid by a rule of the canvas's sheet per border width in use. Where a page cannot draw one,
// widgets keep their box shadow.
import { onBeforeUnmount, shallowRef, type InjectionKey } from "vue";
import {
  parseShadows,
  shadowSlices,
  slicesFit,
  type ShadowLayer,
  type ShadowSlices,
} from "./shadowSlices";

/** A drawn picture, for one corner radius. */
interface Picture {
  url: string;
  slices: ShadowSlices;
  /** Picture pixels per CSS pixel. */
  scale: number;
}

export interface ShadowImage extends Picture {
  /** The class that lays this picture around a widget of one border width: the canvas's sheet
   * names the picture and its place once for it. Named in each widget's own style, every widget
   * had a copy of the picture of its own, which was most of a widget's memory, and its place in
   * custom properties of each widget's own, which each widget's style then resolved anew. */
  className: string;
}

/** The widget's looks that have pictures: plain, the rubber band's selected look and the
 * monitoring pulse's glow. */
export type ShadowLook = "plain" | "selected" | "monitoring";

/** The picture of the widget's shadow in a look, for a corner radius and border width, or null
 * (then the box shadow). */
export type ShadowLookup = (radius: number, look: ShadowLook, border: number) => ShadowImage | null;
export const WIDGET_SHADOW_KEY: InjectionKey<ShadowLookup> = Symbol("widgetShadow");

/** A box of a picture: its size and corner radius, in CSS pixels. */
export interface PictureBox {
  width: number;
  height: number;
  radius: number;
}

/** The shadow layers of a box drawn on a picture reaching `outset` beyond it on each side, cut
 * out where the box is, as a box shadow is; the picture's URL, or null where a page cannot draw
 * one. It is drawn at once, so that a widget has its picture the first time it is drawn. */
export function drawShadowPicture(
  layers: ShadowLayer[],
  box: PictureBox,
  outset: number,
  scale: number,
): string | null {
  const width = box.width + 2 * outset;
  const height = box.height + 2 * outset;
  const canvas = document.createElement("canvas");
  canvas.width = width * scale;
  canvas.height = height * scale;
  const g = canvas.getContext("2d");
  if (!g || typeof g.roundRect !== "function") return null;
  g.scale(scale, scale);
  // Each shape is drawn far off the picture; only its shadow, moved back, lands on it.
  const far = 4 * (width + height);
  for (const { colour, x, y, blur, spread } of [...layers].reverse()) {
    g.save();
    g.shadowColor = colour;
    g.shadowBlur = blur * scale;
    g.shadowOffsetX = (x + far) * scale;
    g.shadowOffsetY = y * scale;
    g.fillStyle = "#000";
    g.beginPath();
    const at = outset - spread;
    g.roundRect(
      at - far,
      at,
      box.width + 2 * spread,
      box.height + 2 * spread,
      Math.max(0, box.radius + spread),
    );
    g.fill();
    g.restore();
  }
  // A box shadow is never drawn under its box.
  g.globalCompositeOperation = "destination-out";
  g.beginPath();
  g.roundRect(outset, outset, box.width, box.height, box.radius);
  g.fill();
  return pictureUrl(canvas);
}

/** A short blob: URL of the canvas's picture, made at once (a data: URL would be copied into the
 * style of every widget); null when the canvas gives none. */
function pictureUrl(canvas: HTMLCanvasElement): string | null {
  const prefix = "data:image/png;base64,";
  try {
    const data = canvas.toDataURL("image/png");
    if (!data.startsWith(prefix)) return null;
    const binary = atob(data.slice(prefix.length));
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
    return URL.createObjectURL(new Blob([bytes], { type: "image/png" }));
  } catch {
    return null;
  }
}

/** Where each look's picture is laid: around the widget, or as the monitoring pulse's glow. */
const LOOK_TARGETS: Record<ShadowLook, string> = {
  plain: "::after",
  selected: "::after",
  monitoring: " > .pulse-glow",
};

let laidPictures = 0;

function drawPicture(layers: ShadowLayer[], radius: number, scale: number): Picture | null {
  const slices = shadowSlices(layers, radius);
  const side = slices.size - 2 * slices.outset;
  const url = drawShadowPicture(
    layers,
    { width: side, height: side, radius },
    slices.outset,
    scale,
  );
  return url ? { url, slices, scale } : null;
}

/** The rule that lays the picture around a widget of this border width, for a class of its own. */
function layPicture(
  picture: Picture,
  look: ShadowLook,
  border: number,
  sheet: CSSStyleSheet,
): ShadowImage {
  const className = `shadow-picture-${++laidPictures}`;
  const kind = look === "monitoring" ? "pulse-image" : "shadow-image";
  const { outset, slice } = picture.slices;
  sheet.insertRule(
    `.widget.widget.${kind}.${className}${LOOK_TARGETS[look]} { ` +
      `border-image-source: url(${picture.url}); inset: ${-(outset + border)}px; ` +
      `border-width: ${slice}px; border-image-slice: ${slice * picture.scale}; }`,
    sheet.cssRules.length,
  );
  return { ...picture, className };
}

/** The box shadows of the looks, as the widget's sheet has them. */
const LOOK_SHADOWS: Record<ShadowLook, string> = {
  plain: "var(--shadow-md)",
  selected: "0 0 12px #3b82f680, var(--shadow-md)",
  // Pulsing on every monitored widget, it would be blurred anew in each frame.
  monitoring: "0 0 6px 2px var(--accent-primary), var(--shadow-md)",
};

/** Whether the picture's pieces fit around a widget of this size. */
export function shadowFits(image: ShadowImage | null, width: number, height: number): boolean {
  return image !== null && slicesFit(image.slices, width, height);
}

interface ShadowSet {
  lookup(radius: number, border: number): ShadowImage | null;
  read(): void;
  dispose(): void;
}

function shadowSet(look: ShadowLook, sheet: CSSStyleSheet | null): ShadowSet {
  const boxShadow = LOOK_SHADOWS[look];
  // Drawn at the first widget's asking; dropping them bumps the version, which every widget that
  // asked has read, so each asks again.
  const pictures = new Map<number, Picture | null>();
  const images = new Map<string, ShadowImage | null>();
  const version = shallowRef(0);
  let layers: ShadowLayer[] | null = null;
  let source = "";

  const probe = document.createElement("div");
  probe.style.cssText = `position: absolute; visibility: hidden; box-shadow: ${boxShadow}`;
  document.body.appendChild(probe);

  function forget(): void {
    for (const picture of pictures.values()) if (picture) URL.revokeObjectURL(picture.url);
    for (const image of images.values()) {
      if (!image || !sheet) continue;
      const rule = Array.from(sheet.cssRules).findIndex((r) =>
        (r as CSSStyleRule).selectorText?.includes(`.${image.className}`),
      );
      if (rule >= 0) sheet.deleteRule(rule);
    }
    pictures.clear();
    images.clear();
    version.value += 1;
  }

  function read(): void {
    const value = getComputedStyle(probe).boxShadow;
    if (value === source) return;
    source = value;
    layers = parseShadows(value);
    forget();
  }

  function lookup(radius: number, border: number): ShadowImage | null {
    void version.value;
    if (!layers) return null;
    const key = `${radius} ${border}`;
    let image = images.get(key);
    if (image === undefined) {
      let picture = pictures.get(radius);
      if (picture === undefined) {
        picture = drawPicture(layers, radius, Math.max(1, Math.ceil(window.devicePixelRatio || 1)));
        pictures.set(radius, picture);
      }
      image = picture && sheet ? layPicture(picture, look, border, sheet) : null;
      images.set(key, image);
    }
    return image;
  }

  read();
  return {
    lookup,
    read,
    dispose: () => {
      probe.remove();
      forget();
    },
  };
}

export function useWidgetShadows(): ShadowLookup {
  const style = document.createElement("style");
  document.head.appendChild(style);
  const sets = Object.fromEntries(
    (Object.keys(LOOK_SHADOWS) as ShadowLook[]).map((look) => [look, shadowSet(look, style.sheet)]),
  ) as Record<ShadowLook, ShadowSet>;
  const read = () => Object.values(sets).forEach((set) => set.read());
  const observer = new MutationObserver(read);
  observer.observe(document.documentElement, { attributes: true, attributeFilter: ["style"] });
  const scheme =
    typeof window.matchMedia === "function"
      ? window.matchMedia("(prefers-color-scheme: dark)")
      : null;
  scheme?.addEventListener("change", read);

  onBeforeUnmount(() => {
    observer.disconnect();
    scheme?.removeEventListener("change", read);
    Object.values(sets).forEach((set) => set.dispose());
    style.remove();
  });

  return (radius, look, border) => sets[look].lookup(radius, border);
}
