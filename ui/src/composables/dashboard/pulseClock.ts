// The monitoring pulses: the widgets' glow (opacity 1, 0 at 60 %, 1 again at 2 s) and the active
// tab's monitoring switch (opacity 1 to 0.4 and back over 2 s, its glow with it), easing in and
// out, forever. Each is one value for all it covers, stepped ten times a second on the elements
// themselves: WebKit did work for every running CSS animation in every frame, even in held steps.
// 200 pulsing widgets kept the page's main thread busy, delaying the monitors' own timers, and the
// tab's one switch alone cost a few milliseconds of every frame on a large canvas. The value goes
// on each element's own style, not into an inherited custom property, which had every widget's
// whole style worked out anew at each step and the web process's memory grow by a gigabyte a
// minute.
import { onScopeDispose, watch, type Ref } from "vue";
import { usePageShown } from "./pageVisibility";

const PULSE_PERIOD_MS = 2000;
const PULSE_STEP_MS = 100;

/**
 * Milliseconds until the next step. Steps fall on one grid of the clock, so the pulses and the
 * widgets' run states (shownRuntime.ts) change in the same frames.
 */
export function untilPulseStep(): number {
  return PULSE_STEP_MS - (Date.now() % PULSE_STEP_MS);
}

/** What a pulse steps: the elements it covers, and their style at a time into the pulse. */
export interface Pulse {
  selector: string;
  styleAt(atMs: number): Partial<Record<"opacity" | "boxShadow", string>>;
}

// CSS's ease-in-out, cubic-bezier(0.42, 0, 0.58, 1), at progress t.
function easeInOut(t: number): number {
  const curve = (a: number, b: number, s: number) =>
    3 * a * s * (1 - s) ** 2 + 3 * b * s ** 2 * (1 - s) + s ** 3;
  let lo = 0;
  let hi = 1;
  for (let i = 0; i < 30; i++) {
    const mid = (lo + hi) / 2;
    if (curve(0.42, 0.58, mid) < t) lo = mid;
    else hi = mid;
  }
  return curve(0, 1, (lo + hi) / 2);
}

// How far into its dip a pulse is at a time (0 at the ends of a period, 1 at `turn`, a fraction of
// the period), eased in and out on either side of the turn as a keyframe animation is.
function pulseDepth(atMs: number, turn: number): number {
  const t = (((atMs % PULSE_PERIOD_MS) + PULSE_PERIOD_MS) % PULSE_PERIOD_MS) / PULSE_PERIOD_MS;
  return t < turn ? easeInOut(t / turn) : 1 - easeInOut((t - turn) / (1 - turn));
}

const hundredths = (value: number) => Math.round(value * 100) / 100;

/** The glow's opacity at a time into the pulse (ms, any number of periods). */
export function pulseOpacity(atMs: number): number {
  return hundredths(1 - pulseDepth(atMs, 0.6));
}

/** The glow of a monitored widget (Widget.vue). */
export const WIDGET_GLOW_PULSE: Pulse = {
  selector: ".widget > .pulse-glow",
  styleAt: (atMs) => ({ opacity: String(pulseOpacity(atMs)) }),
};

/** The active tab's monitoring switch (WorkspaceTabs.vue): its light, drawn over the switch. */
export const TAB_SWITCH_PULSE: Pulse = {
  selector: ".tab-monitoring-pulse > .tab-pulse-light",
  styleAt(atMs) {
    const d = pulseDepth(atMs, 0.5);
    const blur = hundredths(4 - 2 * d);
    const spread = hundredths(2 - d);
    // #3b82f699 to #3b82f64d, written as the page reads it back, so a held step is left alone
    const alpha = hundredths((0x99 - (0x99 - 0x4d) * d) / 255);
    return {
      opacity: String(hundredths(1 - 0.6 * d)),
      boxShadow: `rgba(59, 130, 246, ${alpha}) 0px 0px ${blur}px ${spread}px`,
    };
  },
};

/**
 * While `active` and the page is shown, steps the pulse's elements inside the element, all in
 * phase; a hidden page shows nothing, so its pulse rests.
 */
export function usePulseClock(
  element: Ref<HTMLElement | null>,
  active: () => boolean,
  pulse: Pulse,
): void {
  const shown = usePageShown();
  let timer: ReturnType<typeof setTimeout> | undefined;
  const step = () => {
    timer = setTimeout(step, untilPulseStep());
    if (!element.value) return;
    // Every element at every step, so one just shown joins the pulse at once; a value already
    // there is left alone, not drawn again.
    const style = pulse.styleAt(Date.now());
    for (const target of element.value.querySelectorAll<HTMLElement>(pulse.selector))
      for (const [name, value] of Object.entries(style) as [keyof typeof style, string][])
        if (target.style[name] !== value) target.style[name] = value;
  };
  const stop = () => {
    clearTimeout(timer);
    timer = undefined;
  };
  watch(
    () => active() && shown.value,
    (on) => {
      stop();
      if (on) step();
    },
    { immediate: true },
  );
  onScopeDispose(stop);
}
