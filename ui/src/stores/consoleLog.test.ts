import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createConsoleLog } from "./consoleLog";

const T0 = Date.parse("2026-02-01T12:00:00.000Z");

describe("console log", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(T0);
  });
  afterEach(() => vi.useRealTimers());

  it("appends typed entries, oldest first, each with its own id and time", () => {
    const log = createConsoleLog();
    log.addInfoLog("Executing widget: Build", "Build");
    vi.advanceTimersByTime(10);
    log.addStdoutLog("line 1\r\nline 2\r\n", "Build");
    log.addStderrLog("warn", "Build");
    log.addErrorLog("Execution failed: Unsupported shell: zsh");
    log.addLog("info", "Auto-started 2 monitoring widget(s)", "System");
    expect(
      log.logs.value.map(({ type, message, widgetName }) => [type, message, widgetName]),
    ).toEqual([
      ["info", "Executing widget: Build", "Build"],
      ["stdout", "line 1\r\nline 2\r\n", "Build"],
      ["stderr", "warn", "Build"],
      ["error", "Execution failed: Unsupported shell: zsh", undefined],
      ["info", "Auto-started 2 monitoring widget(s)", "System"],
    ]);
    expect("widgetName" in log.logs.value[3]).toBe(false);
    expect(log.logs.value[0].timestamp).toEqual(new Date(T0));
    expect(log.logs.value[1].timestamp).toEqual(new Date(T0 + 10));
    expect(new Set(log.logs.value.map((e) => e.id)).size).toBe(5);
  });

  it("keeps the newest 1,000 entries: the 1,001st drops the first", () => {
    const log = createConsoleLog();
    for (let i = 1; i <= 1000; i++) log.addStdoutLog(`chunk ${i}`);
    expect(log.logs.value.length).toBe(1000);
    log.addInfoLog("one more");
    expect(log.logs.value.length).toBe(1000);
    expect(log.logs.value[0].message).toBe("chunk 2");
    expect(log.logs.value[999].message).toBe("one more");
  });

  it("clears every entry", () => {
    const log = createConsoleLog();
    log.addInfoLog("a");
    log.clearLogs();
    expect(log.logs.value).toEqual([]);
    log.addInfoLog("b");
    expect(log.logs.value.map((e) => e.message)).toEqual(["b"]);
  });
});
