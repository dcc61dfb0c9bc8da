import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { effectScope, nextTick, ref } from "vue";
import { testWidget } from "@/testing/dashboardStore";
import type { Widget } from "@/types/records";
import {
  opensTerminals,
  scheduleTerminalWarmUp,
  useTerminalWarmUp,
  WARM_UP_DELAY_MS,
  type WarmTerminal,
} from "./terminalWarmUp";

describe("the terminal warm-up", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  function fakeTerminal(fail = false) {
    const made: { host: HTMLElement; writes: string[]; disposed: boolean }[] = [];
    const open = (host: HTMLElement): WarmTerminal => {
      const t = { host, writes: [] as string[], disposed: false };
      made.push(t);
      return {
        write(data, parsed) {
          if (fail) throw new Error("no canvas");
          t.writes.push(data);
          setTimeout(parsed, 5);
        },
        dispose: () => void (t.disposed = true),
      };
    };
    return { made, open };
  }

  it("starts a while after the first frame, writes in frames of their own, and leaves nothing", async () => {
    const { made, open } = fakeTerminal();
    scheduleTerminalWarmUp(open);
    await vi.advanceTimersByTimeAsync(WARM_UP_DELAY_MS);
    expect(made).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(50);
    expect(made).toHaveLength(1);
    const host = made[0].host;
    expect(host.isConnected).toBe(true);
    expect(host.style.pointerEvents).toBe("none");
    await vi.advanceTimersByTimeAsync(1000);
    expect(made[0].writes.length).toBeGreaterThan(1);
    expect(made[0].writes.join("")).toContain("\x1b[31m");
    expect(made[0].disposed).toBe(true);
    expect(host.isConnected).toBe(false);
  });

  it("leaves nothing when the terminal fails, and nothing starts once called off", async () => {
    const failing = fakeTerminal(true);
    scheduleTerminalWarmUp(failing.open);
    await vi.advanceTimersByTimeAsync(WARM_UP_DELAY_MS + 100);
    expect(failing.made[0].disposed).toBe(true);
    expect(failing.made[0].host.isConnected).toBe(false);

    const later = fakeTerminal();
    scheduleTerminalWarmUp(later.open)();
    await vi.advanceTimersByTimeAsync(WARM_UP_DELAY_MS + 100);
    expect(later.made).toHaveLength(0);
  });

  it("waits for a widget that can open a terminal, runs once, and is called off with its scope", async () => {
    const command = testWidget("c", { action: { type: "command", shell: "bash", command: "ls" } });
    const file = testWidget("f", { action: { type: "file", path: "/tmp/notes.txt" } });
    const widgets = ref<Widget[]>([testWidget("a"), file]);
    expect(opensTerminals([{ widgets: widgets.value }])).toBe(false);

    const { made, open } = fakeTerminal();
    const scope = effectScope();
    scope.run(() => useTerminalWarmUp(() => opensTerminals([{ widgets: widgets.value }]), open));
    await vi.advanceTimersByTimeAsync(WARM_UP_DELAY_MS + 100);
    expect(made).toHaveLength(0);

    widgets.value = [...widgets.value, command];
    await nextTick();
    await vi.advanceTimersByTimeAsync(WARM_UP_DELAY_MS + 1000);
    expect(made).toHaveLength(1);
    // Gone and back: the warm-up is not made again.
    widgets.value = [];
    await nextTick();
    widgets.value = [command];
    await nextTick();
    await vi.advanceTimersByTimeAsync(WARM_UP_DELAY_MS + 1000);
    expect(made).toHaveLength(1);
    scope.stop();

    // Ready from the start, but its scope ends before the delay is over: nothing starts.
    const early = fakeTerminal();
    const short = effectScope();
    short.run(() => useTerminalWarmUp(() => true, early.open));
    short.stop();
    await vi.advanceTimersByTimeAsync(WARM_UP_DELAY_MS + 100);
    expect(early.made).toHaveLength(0);
  });
});
