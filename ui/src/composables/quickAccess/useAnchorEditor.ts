// The anchor bar's colour and size as the anchor quick-access window edits them: each change is
// stored and sent to the bar at once. A size change and an open colour chooser each hold the
// window open while the focus goes elsewhere.
import { computed, ref, type ComputedRef, type Ref } from "vue";
import { invoke } from "@/bridge";
import type { PreferencesStore } from "@/stores/preferences";
import {
  buttonStep,
  DEFAULT_ANCHOR_COLOR,
  DEFAULT_ANCHOR_HEIGHT,
  DEFAULT_ANCHOR_WIDTH,
  HEIGHT_RANGE,
  wheelStep,
  WIDTH_RANGE,
  type SizeRange,
} from "./anchorSteps";

/** How long after a size change the focus may wander without closing the window. */
export const SIZE_CHANGE_HOLD_MS = 1000;

export interface AnchorEditor {
  color: Ref<string>;
  width: Ref<number>;
  height: Ref<number>;
  /** Set while focus changes must neither reload nor close the page. */
  holdsWindow: ComputedRef<boolean>;
  takeStored(): void;
  setColor(color: string): Promise<void>;
  stepWidth(direction: 1 | -1): Promise<void>;
  stepHeight(direction: 1 | -1): Promise<void>;
  wheelWidth(event: WheelEvent): Promise<void>;
  wheelHeight(event: WheelEvent): Promise<void>;
  applySize(width: number, height: number): Promise<void>;
  /** The colour input was clicked: its chooser opens. */
  chooserOpened(): void;
  /**
   * The chooser answered (a change), was dismissed, or the window has the focus back (a chooser
   * dismissed without a word).
   */
  chooserClosed(): void;
}

export function useAnchorEditor(preferences: PreferencesStore): AnchorEditor {
  const color = ref(DEFAULT_ANCHOR_COLOR);
  const width = ref(DEFAULT_ANCHOR_WIDTH);
  const height = ref(DEFAULT_ANCHOR_HEIGHT);
  const sizeChanging = ref(false);
  const choosing = ref(false);
  let sizeTimer: ReturnType<typeof setTimeout> | undefined;

  const storedAnchor = () => preferences.preferences.value.anchor;

  function takeStored(): void {
    const anchor = storedAnchor();
    if (!anchor) return;
    if (anchor.color) color.value = anchor.color;
    if (typeof anchor.width === "number") width.value = anchor.width;
    if (typeof anchor.height === "number") height.value = anchor.height;
  }

  async function setColor(next: string): Promise<void> {
    color.value = next;
    void preferences.updatePreference("anchor", { ...storedAnchor(), color: next });
    try {
      await invoke("update_anchor_color", { color: next });
    } catch (error) {
      console.error("Failed to update anchor color:", error);
    }
  }

  async function applySize(nextWidth: number, nextHeight: number): Promise<void> {
    width.value = nextWidth;
    height.value = nextHeight;
    sizeChanging.value = true;
    clearTimeout(sizeTimer);
    sizeTimer = setTimeout(() => (sizeChanging.value = false), SIZE_CHANGE_HOLD_MS);
    void preferences.updatePreference("anchor", {
      ...storedAnchor(),
      width: nextWidth,
      height: nextHeight,
    });
    try {
      await invoke("update_anchor_size", { width: nextWidth, height: nextHeight });
    } catch (error) {
      console.error("Failed to update anchor size:", error);
    }
  }

  function wheelTo(event: WheelEvent, value: number, range: SizeRange): number | null {
    event.preventDefault();
    return wheelStep(value, event.deltaY, range);
  }

  return {
    color,
    width,
    height,
    holdsWindow: computed(() => sizeChanging.value || choosing.value),
    takeStored,
    setColor,
    applySize,
    stepWidth: (d) => applySize(buttonStep(width.value, d, WIDTH_RANGE), height.value),
    stepHeight: (d) => applySize(width.value, buttonStep(height.value, d, HEIGHT_RANGE)),
    async wheelWidth(event) {
      const next = wheelTo(event, width.value, WIDTH_RANGE);
      if (next !== null) await applySize(next, height.value);
    },
    async wheelHeight(event) {
      const next = wheelTo(event, height.value, HEIGHT_RANGE);
      if (next !== null) await applySize(width.value, next);
    },
    chooserOpened: () => void (choosing.value = true),
    chooserClosed: () => void (choosing.value = false),
  };
}
