import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { scheduleTerminalWarmUp, WARM_UP_DELAY_MS, type WarmTerminal } from "./terminalWarmUp";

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
});
