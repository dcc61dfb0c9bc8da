import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { effectScope, ref } from "vue";
import { pulseOpacity, TAB_SWITCH_PULSE, usePulseClock, WIDGET_GLOW_PULSE } from "./pulseClock";

describe("pulseOpacity", () => {
  it.each([
    [0, 1],
    [300, 0.87],
    [600, 0.5],
    [1200, 0],
    [1600, 0.5],
    [2000, 1],
    [2600, 0.5],
    [-1400, 0.5],
  ])("at %i ms is %f", (at, opacity) => {
    expect(pulseOpacity(at)).toBe(opacity);
  });

  it("fades out until 60 % and back in after, easing at both ends", () => {
    const values = Array.from({ length: 21 }, (_, i) => pulseOpacity(i * 100));
    for (let i = 1; i <= 12; i++) expect(values[i]).toBeLessThanOrEqual(values[i - 1]);
    for (let i = 13; i <= 20; i++) expect(values[i]).toBeGreaterThanOrEqual(values[i - 1]);
    expect(1 - values[1]).toBeLessThan(values[5] - values[6]);
  });

  it("takes the tab's switch from its full light to its dimmest at half the period and back", () => {
    expect(TAB_SWITCH_PULSE.styleAt(0)).toEqual({
      opacity: "1",
      boxShadow: "rgba(59, 130, 246, 0.6) 0px 0px 4px 2px",
    });
    expect(TAB_SWITCH_PULSE.styleAt(1000)).toEqual({
      opacity: "0.4",
      boxShadow: "rgba(59, 130, 246, 0.3) 0px 0px 2px 1px",
    });
    expect(TAB_SWITCH_PULSE.styleAt(500)).toEqual(TAB_SWITCH_PULSE.styleAt(1500));
    expect(TAB_SWITCH_PULSE.styleAt(500).opacity).toBe("0.7");
  });
});

describe("usePulseClock", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(0);
  });
  afterEach(() => vi.useRealTimers());

  it("steps the value while active, and rests once inactive or disposed", async () => {
    const element = ref(document.createElement("div"));
    const widget = document.createElement("div");
    widget.className = "widget monitoring";
    const glow = document.createElement("span");
    glow.className = "pulse-glow";
    widget.append(glow);
    const other = document.createElement("div");
    other.className = "widget";
    element.value.append(widget, other);
    const active = ref(false);
    const scope = effectScope();
    scope.run(() => usePulseClock(element, () => active.value, WIDGET_GLOW_PULSE));
    const value = () => glow.style.opacity;
    vi.advanceTimersByTime(1000);
    expect(value()).toBe("");

    active.value = true;
    await Promise.resolve();
    expect(value()).toBe("0.06");
    vi.advanceTimersByTime(200);
    expect(value()).toBe("0");

    active.value = false;
    await Promise.resolve();
    vi.advanceTimersByTime(400);
    expect(value()).toBe("0");

    active.value = true;
    await Promise.resolve();
    vi.advanceTimersByTime(400);
    expect(value()).toBe(String(pulseOpacity(2000)));
    scope.stop();
    vi.advanceTimersByTime(600);
    expect(value()).toBe("1");
    expect(other.style.opacity).toBe("");
  });
  it("steps on the clock's 100 ms grid, wherever it started", async () => {
    vi.setSystemTime(1030);
    const element = ref(document.createElement("div"));
    element.value.innerHTML = '<div class="widget"><span class="pulse-glow"></span></div>';
    const glow = element.value.querySelector<HTMLElement>(".pulse-glow")!;
    const scope = effectScope();
    scope.run(() => usePulseClock(element, () => true, WIDGET_GLOW_PULSE));
    expect(glow.style.opacity).toBe(String(pulseOpacity(1030)));
    vi.advanceTimersByTime(69);
    expect(glow.style.opacity).toBe(String(pulseOpacity(1030)));
    vi.advanceTimersByTime(1);
    expect(glow.style.opacity).toBe(String(pulseOpacity(1100)));
    scope.stop();
  });
});
