import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ref } from "vue";
import { createConsoleLog } from "@/stores/consoleLog";
import { createHistoryStore, HISTORY_ENABLED_KEY, HISTORY_KEY } from "@/stores/history";
import { createWidgetRuntime } from "@/stores/widgetRuntime";
import { installFakeBridge, removeFakeBridge, type FakeBridge } from "@/testing/fakeBridge";
import type { CommandAction, Widget } from "@/types/records";
import { createBrowsers } from "@/composables/shared/useBrowsers";
import { useWidgetExecution } from "./useWidgetExecution";

const T0 = Date.parse("2026-06-02T08:00:00.000Z");
const SESSION = "5f0c6a8e-1111-4222-8333-944445555666";
const EVENT = `terminal-output-${SESSION}`;

const widget = (action: Partial<CommandAction> = {}, type = "command"): Widget => ({
  id: "w",
  name: "Shell",
  appearance: { color: "#fff", backgroundColor: "#000" },
  action: { type, shell: "bash", command: "cat", ...action } as CommandAction,
  position: { x: 0, y: 0 },
});

describe("widget execution in an in-app terminal", () => {
  let fake: FakeBridge;
  let startEvents: unknown[];

  function setup(w: Widget = widget(), lines: unknown = 10, limit: () => unknown = () => lines) {
    const workspace = ref<{ id: string; name: string } | null>({ id: "ws", name: "Dev" });
    const services = {
      notify: vi.fn(),
      runtime: createWidgetRuntime(),
      consoleLog: createConsoleLog(),
      history: createHistoryStore(),
      stats: { incrementWidgetClick: vi.fn(async () => {}) },
      maxOutputLines: limit,
      browsers: createBrowsers(),
      terminals: { openTerminal: vi.fn(() => SESSION), closeTerminal: vi.fn() },
    };
    const exec = useWidgetExecution([w], workspace, async () => null, services);
    const logs = () => services.consoleLog.logs.value.map((e) => `${e.type}: ${e.message}`);
    const entry = () => services.history.history.value[0];
    return { exec, workspace, ...services, logs, entry };
  }

  const send = (payload: unknown) => fake.deliver(EVENT, payload);
  // The entry shows the output of the events that came together once they are all in.
  const turnDone = () => Promise.resolve();

  beforeEach(() => {
    localStorage.clear();
    vi.useFakeTimers();
    vi.setSystemTime(T0);
    startEvents = [];
    fake = installFakeBridge();
    // Output may arrive before the start answers: the page must already listen.
    fake.on("execute_command_stream", () => {
      for (const payload of startEvents) send(payload);
      return null;
    });
  });
  afterEach(() => {
    removeFakeBridge();
    vi.useRealTimers();
    vi.restoreAllMocks();
    localStorage.clear();
  });

  it("opens a window, listens first, starts the session and records a running entry", async () => {
    startEvents = [{ type: "stdout", data: "early\r\n" }];
    const s = setup(widget({ workingDirectory: "/srv" }));
    await s.exec.executeWidgetInTerminal("w");
    expect(s.terminals.openTerminal).toHaveBeenCalledWith("w", "Shell");
    expect(fake.callsOf("execute_command_stream")).toEqual([
      { sessionId: SESSION, shell: "bash", command: "cat", workingDirectory: "/srv" },
    ]);
    expect(s.logs()).toEqual(["stdout: early\r\n", "info: Opened terminal for: Shell"]);
    expect(s.entry()).toMatchObject({
      widgetId: "w",
      workspaceName: "Dev",
      actionType: "command",
      success: true,
      result: "Running: cat\n\n(output will appear here...)",
    });
    expect(s.notify).toHaveBeenCalledWith({
      type: "success",
      title: "Terminal Opened",
      message: "Command running in terminal window",
      duration: 2000,
    });
    expect(s.stats.incrementWidgetClick).not.toHaveBeenCalled();
    expect(s.runtime.runtimeStates.value.size).toBe(0);
    // The early piece reaches the entry with the next output.
    send({ type: "stdout", data: "next\r\n" });
    await turnDone();
    expect(s.entry().result).toBe("early\r\n\nnext\r\n");
  });

  it("an empty shell runs bash and an empty directory goes as null; stored values stay", async () => {
    const w = widget({ shell: "", workingDirectory: "" });
    const s = setup(w);
    await s.exec.executeWidgetInTerminal("w");
    expect(fake.callsOf("execute_command_stream")[0]).toMatchObject({
      shell: "bash",
      workingDirectory: null,
    });
    expect(w.action).toMatchObject({ shell: "", workingDirectory: "" });
  });

  it("keeps the last N pieces, marks error output, and ends with the exit line", async () => {
    const s = setup(widget(), 2);
    await s.exec.executeWidgetInTerminal("w");
    send({ type: "stdout", data: "a\r\nb\r\n" });
    send({ type: "stderr", data: "bad" });
    send({ type: "stdout", data: "c" });
    await turnDone();
    expect(s.entry().result).toBe("stderr: bad\nc");
    vi.advanceTimersByTime(1500);
    send({ type: "exit", code: 1, success: false });
    expect(s.entry()).toMatchObject({
      success: false,
      result: "stderr: bad\nc\n\nProcess exited with code 1 (failed)",
      duration: 1500,
    });
    expect(JSON.parse(localStorage.getItem(HISTORY_KEY)!)[0].result).toBe(s.entry().result);
    expect(s.logs().slice(-4)).toEqual([
      "stdout: a\r\nb\r\n",
      "stderr: bad",
      "stdout: c",
      "info: Process exited with code 1 (failed)",
    ]);
    // The subscription ended with the exit.
    send({ type: "stdout", data: "late" });
    expect(s.logs().at(-1)).toBe("info: Process exited with code 1 (failed)");
  });

  it.each([0, ""])("with no limit (%j) keeps every piece in arrival order", async (limit) => {
    const s = setup(widget(), limit);
    await s.exec.executeWidgetInTerminal("w");
    for (let i = 0; i < 3000; i++) send({ type: "stdout", data: `${i}\r\n` });
    send({ type: "stderr", data: "bad" });
    await turnDone();
    const all = [...Array(3000).keys()].map((i) => `${i}\r\n`).join("\n") + "\nstderr: bad";
    expect(s.entry().result).toBe(all);
    send({ type: "exit", code: 0, success: true });
    expect(s.entry().result).toBe(`${all}\n\nProcess exited with code 0`);
  });

  it("follows a change of the limit while the run streams", async () => {
    let lines: unknown = 2;
    const s = setup(widget(), 2, () => lines);
    await s.exec.executeWidgetInTerminal("w");
    const shown = async (...data: string[]) => {
      for (const piece of data) send({ type: "stdout", data: piece });
      await turnDone();
      return s.entry().result;
    };
    expect(await shown("a", "b", "c", "d", "e")).toBe("d\ne");
    lines = 0;
    expect(await shown("f", "g")).toBe("d\ne\nf\ng");
    lines = 3;
    expect(await shown("h")).toBe("f\ng\nh");
  });

  it("an exit with code 0 reads without the failure mark; an error event ends with its message", async () => {
    const s = setup();
    await s.exec.executeWidgetInTerminal("w");
    send({ type: "exit", code: 0, success: true });
    expect(s.entry()).toMatchObject({ success: true, result: "\n\nProcess exited with code 0" });

    const t = setup();
    await t.exec.executeWidgetInTerminal("w");
    send({ type: "error", message: "Process error: No child processes (os error 10)" });
    expect(t.logs().at(-1)).toBe(
      "error: Process error: Process error: No child processes (os error 10)",
    );
    expect(t.entry()).toMatchObject({
      success: false,
      error: "Process error: No child processes (os error 10)",
    });
  });

  it("an end that comes before the entry exists is applied when the entry is made", async () => {
    startEvents = [
      { type: "stdout", data: "hi\r\n" },
      { type: "exit", code: 0, success: true },
    ];
    const s = setup();
    await s.exec.executeWidgetInTerminal("w");
    expect(s.entry()).toMatchObject({
      success: true,
      result: "hi\r\n\n\nProcess exited with code 0",
    });
  });

  it("writes the history at most once a second while output streams, and at the end", async () => {
    const s = setup();
    await s.exec.executeWidgetInTerminal("w");
    const setItem = vi.spyOn(localStorage, "setItem");
    for (let i = 0; i < 300; i++) {
      send({ type: "stdout", data: `${i}\r\n` });
      await turnDone();
      vi.advanceTimersByTime(10);
    }
    expect(s.entry().result).toContain("299\r\n");
    const historyWrites = () => setItem.mock.calls.filter(([key]) => key === HISTORY_KEY).length;
    expect(historyWrites()).toBeLessThanOrEqual(4);
    send({ type: "exit", code: 0, success: true });
    expect(JSON.parse(localStorage.getItem(HISTORY_KEY)!)[0].result).toContain("299\r\n");
  });

  it("a refused start closes the window, stops listening and reports the failure", async () => {
    fake.on("execute_command_stream", () => {
      throw "Unsupported shell: zsh";
    });
    const s = setup(widget({ shell: "zsh" }));
    await s.exec.executeWidgetInTerminal("w");
    expect(s.terminals.closeTerminal).toHaveBeenCalledWith(SESSION);
    expect(s.logs()).toEqual(["error: Failed to open terminal: Unsupported shell: zsh"]);
    expect(s.entry()).toMatchObject({ success: false, error: "Unsupported shell: zsh" });
    expect(s.notify).toHaveBeenCalledWith({
      type: "error",
      title: "Terminal Error",
      message: "Failed to open terminal: Unsupported shell: zsh",
      duration: 4000,
    });
    send({ type: "stdout", data: "stray" });
    expect(s.logs().length).toBe(1);
  });

  it("with the history off, a streamed run writes only the console log", async () => {
    localStorage.setItem(HISTORY_ENABLED_KEY, "false");
    const s = setup();
    await s.exec.executeWidgetInTerminal("w");
    send({ type: "stdout", data: "x" });
    send({ type: "exit", code: 0, success: true });
    expect(s.history.history.value).toEqual([]);
    expect(s.logs()).toEqual([
      "info: Opened terminal for: Shell",
      "stdout: x",
      "info: Process exited with code 0",
    ]);
  });

  it("only command widgets open a terminal, whatever their interval", async () => {
    const s = setup(widget({}, "monitor"));
    await s.exec.executeWidgetInTerminal("w");
    await s.exec.executeWidgetInTerminal("other");
    expect(s.terminals.openTerminal).not.toHaveBeenCalled();
    const t = setup(widget({ interval: 5 }));
    await t.exec.executeWidgetInTerminal("w");
    expect(t.terminals.openTerminal).toHaveBeenCalledTimes(1);
  });
});
