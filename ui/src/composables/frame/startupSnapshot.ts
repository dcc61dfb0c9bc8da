// The main page's first frame kept for the next start: the document (index.html) paints it as
// soon as the start-up's loads are in, when they and the page's storage are as they were, so the
// dashboard shows while the scripts still load. It holds no listeners: once the page shows its
// own frame, the snapshot goes.

/** Browser storage of the kept frame's markup and of what it was drawn from. */
export const SNAPSHOT_KEY_KEY = "startupSnapshotKey";
export const SNAPSHOT_MARKUP_KEY = "startupSnapshotMarkup";
/** The element the document paints the kept frame in. */
export const SNAPSHOT_LAYER_ID = "startup-snapshot";

/** What the document's script tells of the snapshot. */
export interface StartupSnapshot {
  /** When it was painted and when the page's scripts were asked for (the page's clock). */
  painted: number | null;
  scriptsAsked: number | null;
  over: boolean;
  /** What the frame is drawn from, now; null while a start-up load has no answer. */
  key(): string | null;
}

declare global {
  interface Window {
    __TESSALINE_SNAPSHOT__?: StartupSnapshot;
  }
}

/** The frame's markup as the next start would paint it: the shadow pictures (blob: addresses)
 * live only as long as this page, so the copy names none and draws the box shadows they stand
 * for. */
export function snapshotMarkup(frame: Element): string {
  const copy = frame.cloneNode(true) as Element;
  for (const element of copy.querySelectorAll<HTMLElement>("[style]")) {
    const style = element.style;
    // WebKit gives the address with its colons escaped.
    for (const name of Array.from(style))
      if (style.getPropertyValue(name).replaceAll("\\", "").includes("blob:"))
        style.removeProperty(name);
  }
  for (const element of copy.querySelectorAll(".shadow-image, .pulse-image"))
    element.classList.remove("shadow-image", "pulse-image");
  return copy.outerHTML;
}

/** Called in the task in which the page first shows its own frame: the painted snapshot goes, and
 * this frame is kept for the next start unless the kept one is the same. */
export function replaceStartupSnapshot(
  frame: Element,
  storage: Storage = localStorage,
  snapshot: StartupSnapshot | undefined = window.__TESSALINE_SNAPSHOT__,
): void {
  document.getElementById(SNAPSHOT_LAYER_ID)?.remove();
  if (!snapshot) return;
  snapshot.over = true;
  try {
    const key = snapshot.key();
    if (key === null) return;
    const markup = snapshotMarkup(frame);
    if (
      storage.getItem(SNAPSHOT_KEY_KEY) === key &&
      storage.getItem(SNAPSHOT_MARKUP_KEY) === markup
    )
      return;
    // Without its key while it is written, a markup is never painted for records it was not.
    storage.removeItem(SNAPSHOT_KEY_KEY);
    storage.setItem(SNAPSHOT_MARKUP_KEY, markup);
    storage.setItem(SNAPSHOT_KEY_KEY, key);
  } catch (error) {
    // A full storage: the next start draws its frame as without a snapshot.
    console.warn("The first frame could not be kept for the next start:", error);
    storage.removeItem(SNAPSHOT_MARKUP_KEY);
  }
}
