// The canvas's shadow pictures (see shadowSlices.ts): one per look and corner radius in use,
// drawn from the theme's current `--shadow-md` and anew when the theme or colour scheme changes.
// Where a page cannot draw one, widgets keep their box shadow.
import { onBeforeUnmount, shallowRef, type InjectionKey } from "vue";
import {
  parseShadows,
  shadowSlices,
  slicesFit,
  type ShadowLayer,
  type ShadowSlices,
} from "./shadowSlices";

export interface ShadowImage {
  url: string;
  /** The class that lays this picture on a widget: the canvas's sheet names the picture once for
   * it. Named in each widget's own style, every widget had a copy of the picture of its own,
   * which was most of a widget's memory. */
  className: string;
  slices: ShadowSlices;
  /** Picture pixels per CSS pixel. */
  scale: number;
}

/** The widget's looks that have pictures: plain, the rubber band's selected look and the
 * monitoring pulse's glow. */
export type ShadowLook = "plain" | "selected" | "monitoring";

/** The picture of the widget's shadow in a look, for a corner radius, or null (then the box
 * shadow). */
export type ShadowLookup = (radius: number, look: ShadowLook) => ShadowImage | null;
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

let pictures = 0;

function drawShadow(
  layers: ShadowLayer[],
  radius: number,
  scale: number,
  look: ShadowLook,
  sheet: CSSStyleSheet | null,
): ShadowImage | null {
  const slices = shadowSlices(layers, radius);
  const side = slices.size - 2 * slices.outset;
  const url = drawShadowPicture(
    layers,
    { width: side, height: side, radius },
    slices.outset,
    scale,
  );
  if (!url || !sheet) return null;
  const className = `shadow-picture-${++pictures}`;
  const kind = look === "monitoring" ? "pulse-image" : "shadow-image";
  sheet.insertRule(
    `.widget.widget.${kind}.${className}${LOOK_TARGETS[look]} { border-image-source: url(${url}); }`,
    sheet.cssRules.length,
  );
  return { url, className, slices, scale };
}

/** The box shadows of the looks, as the widget's sheet has them. */
const LOOK_SHADOWS: Record<ShadowLook, string> = {
  plain: "var(--shadow-md)",
  selected: "0 0 12px #3b82f680, var(--shadow-md)",
  // Pulsing on every monitored widget, it would be blurred anew in each frame.
  monitoring: "0 0 6px 2px var(--accent-primary), var(--shadow-md)",
};

/** The custom properties `--<name>-inset/-width/-slice` that lay the picture (named by its class)
 * around a widget of this size and border, or null when there is none or its pieces do not fit. */
export function shadowVars(
  image: ShadowImage | null,
  name: string,
  box: { width: number; height: number; border: number },
): Record<string, string> | null {
  if (!image || !slicesFit(image.slices, box.width, box.height)) return null;
  const { outset, slice } = image.slices;
  return {
    [`--${name}-inset`]: `${-(outset + box.border)}px`,
    [`--${name}-width`]: `${slice}px`,
    [`--${name}-slice`]: String(slice * image.scale),
  };
}

interface ShadowSet {
  lookup(radius: number): ShadowImage | null;
  read(): void;
  dispose(): void;
}

function shadowSet(look: ShadowLook, sheet: CSSStyleSheet | null): ShadowSet {
  const boxShadow = LOOK_SHADOWS[look];
  // Drawn at the first widget's asking; dropping them bumps the version, which every widget that
  // asked has read, so each asks again.
  const images = new Map<number, ShadowImage | null>();
  const version = shallowRef(0);
  let layers: ShadowLayer[] | null = null;
  let source = "";

  const probe = document.createElement("div");
  probe.style.cssText = `position: absolute; visibility: hidden; box-shadow: ${boxShadow}`;
  document.body.appendChild(probe);

  function forget(): void {
    for (const image of images.values()) {
      if (!image || !sheet) continue;
      URL.revokeObjectURL(image.url);
      const rule = Array.from(sheet.cssRules).findIndex((r) =>
        (r as CSSStyleRule).selectorText?.includes(`.${image.className}`),
      );
      if (rule >= 0) sheet.deleteRule(rule);
    }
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

  function lookup(radius: number): ShadowImage | null {
    void version.value;
    if (!layers) return null;
    let image = images.get(radius);
    if (image === undefined) {
      image = drawShadow(
        layers,
        radius,
        Math.max(1, Math.ceil(window.devicePixelRatio || 1)),
        look,
        sheet,
      );
      images.set(radius, image);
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

  return (radius, look) => sets[look].lookup(radius);
}
