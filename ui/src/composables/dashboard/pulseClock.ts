// The monitoring glow's pulse: opacity 1, 0 at 60 %, 1 again at 2 s, easing in and out, forever.
// One value for the whole canvas, stepped ten times a second on the glows themselves: WebKit did
// work for every running CSS animation in every frame, even in held steps, and 200 pulsing
// widgets kept the page's main thread busy, delaying the monitors' own timers. The value goes on
// each glow's own opacity, not into an inherited custom property, which had every widget's whole
// style worked out anew at each step and the web process's memory grow by a gigabyte a minute.
import { onScopeDispose, watch, type Ref } from "vue";
import { usePageShown } from "./pageVisibility";

const PULSE_PERIOD_MS = 2000;
const PULSE_STEP_MS = 100;
/** The glow of a monitored widget (Widget.vue). */
const PULSE_GLOW = ".widget > .pulse-glow";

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

/** The opacity at a time into the pulse (ms, any number of periods). */
export function pulseOpacity(atMs: number): number {
  const t = (((atMs % PULSE_PERIOD_MS) + PULSE_PERIOD_MS) % PULSE_PERIOD_MS) / PULSE_PERIOD_MS;
  const value = t < 0.6 ? 1 - easeInOut(t / 0.6) : easeInOut((t - 0.6) / 0.4);
  return Math.round(value * 100) / 100;
}

/**
 * While `active` and the page is shown, steps the opacity of the monitored widgets' glows inside
 * the element along the pulse, all in phase; a hidden page shows nothing, so its pulse rests.
 */
export function usePulseClock(element: Ref<HTMLElement | null>, active: () => boolean): void {
  const shown = usePageShown();
  let timer: ReturnType<typeof setInterval> | undefined;
  const step = () => {
    if (!element.value) return;
    // Every glow at every step, so one just shown joins the pulse at once; one already at the
    // value is left alone, not drawn again.
    const value = String(pulseOpacity(Date.now()));
    for (const glow of element.value.querySelectorAll<HTMLElement>(PULSE_GLOW))
      if (glow.style.opacity !== value) glow.style.opacity = value;
  };
  const stop = () => {
    clearInterval(timer);
    timer = undefined;
  };
  watch(
    () => active() && shown.value,
    (on) => {
      stop();
      if (!on) return;
      step();
      timer = setInterval(step, PULSE_STEP_MS);
    },
    { immediate: true },
  );
  onScopeDispose(stop);
}
