import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ref } from "vue";
import { createConsoleLog } from "@/stores/consoleLog";
import { createHistoryStore, HISTORY_ENABLED_KEY } from "@/stores/history";
import { createWidgetRuntime } from "@/stores/widgetRuntime";
import { installFakeBridge, removeFakeBridge, type FakeBridge } from "@/testing/fakeBridge";
import type { Widget, WidgetAction } from "@/types/records";
import { createBrowsers } from "@/composables/shared/useBrowsers";
import { useWidgetExecution, type Prompt } from "./useWidgetExecution";

const T0 = Date.parse("2026-06-01T08:00:00.000Z");
const lines = (n: number) => Array.from({ length: n }, (_, i) => `line ${i + 1}`).join("\n");

const widget = (id: string, action: WidgetAction | null, name: string | null = "Tool"): Widget => ({
  id,
  name,
  appearance: { color: "#fff", backgroundColor: "#000" },
  action,
  position: { x: 0, y: 0 },
});

function setupExecution(list: Widget[], fake: FakeBridge) {
  const widgets = ref(list);
  const workspace = ref<{ id: string; name: string } | null>({ id: "ws", name: "Dev" });
  const prompt = vi.fn<Prompt>(async () => null);
  const services = {
    notify: vi.fn(),
    runtime: createWidgetRuntime(),
    consoleLog: createConsoleLog(),
    history: createHistoryStore(),
    stats: { incrementWidgetClick: vi.fn(async () => {}) },
    maxOutputLines: vi.fn((): unknown => 10),
    browsers: createBrowsers(),
  };
  const exec = useWidgetExecution(widgets, workspace, prompt, services);
  const logs = () => services.consoleLog.logs.value.map((e) => `${e.type}: ${e.message}`);
  const state = (id: string) => services.runtime.getRuntimeState(id);
  const entries = () => services.history.history.value;
  return { exec, widgets, workspace, prompt, ...services, logs, state, entries, fake };
}

describe("widget execution: single runs", () => {
  let fake: FakeBridge;
  let commandAnswer: Record<string, unknown>;

  beforeEach(() => {
    localStorage.clear();
    vi.useFakeTimers();
    vi.setSystemTime(T0);
    commandAnswer = { success: true, stdout: "ok\n", stderr: "", exitCode: 0 };
    fake = installFakeBridge();
    fake
      .on("execute_command", async () => {
        await new Promise((r) => setTimeout(r, 250));
        return commandAnswer;
      })
      .on("open_terminal", () => null)
      .on("open_file", () => null)
      .on("open_url_in_browser", () => null);
  });
  afterEach(() => {
    removeFakeBridge();
    vi.useRealTimers();
    vi.restoreAllMocks();
    localStorage.clear();
  });

  const command = (
    more: Partial<Extract<WidgetAction, { type: "command" }>> = {},
  ): WidgetAction => ({
    type: "command",
    shell: "bash",
    command: "make",
    ...more,
  });

  it("a widget with no action, or the action none, counts nothing and does nothing", async () => {
    const s = setupExecution([widget("a", { type: "none" }), widget("b", null)], fake);
    await s.exec.executeWidget("a");
    await s.exec.executeWidget("b");
    await s.exec.executeWidget("missing");
    expect(s.stats.incrementWidgetClick).not.toHaveBeenCalled();
    expect(fake.calls).toEqual([]);
    expect(s.logs()).toEqual([]);
  });

  it.each([
    ["a monitor", { type: "monitor", url: "http://h", method: "GET" } as WidgetAction],
    ["a periodic command", command({ interval: 5 })],
  ])("%s goes to the scheduler's toggle; without one only the click counts", async (_n, action) => {
    const s = setupExecution([widget("m", action)], fake);
    const toggle = vi.fn();
    await s.exec.executeWidget("m", toggle);
    await s.exec.executeWidget("m");
    expect(toggle.mock.calls).toEqual([["m"]]);
    expect(s.stats.incrementWidgetClick.mock.calls).toEqual([
      ["m", false],
      ["m", false],
    ]);
    expect(fake.calls).toEqual([]);
  });

  it("a command: running, then its outcome for 3 seconds; notice, log, history", async () => {
    const s = setupExecution([widget("c", command())], fake);
    const run = s.exec.executeWidget("c");
    expect(s.state("c")).toMatchObject({ status: "running", lastRun: new Date(T0) });
    await vi.advanceTimersByTimeAsync(250);
    await run;
    expect(s.state("c")).toMatchObject({ status: "success", lastResult: "ok\n" });
    expect(s.notify).toHaveBeenCalledWith({
      type: "success",
      title: "Tool",
      message: "ok\n",
      duration: 4000,
    });
    expect(s.logs()).toEqual(["info: Executing widget: Tool", "stdout: ok\n"]);
    expect(s.entries()[0]).toMatchObject({
      widgetId: "c",
      widgetName: "Tool",
      workspaceId: "ws",
      workspaceName: "Dev",
      actionType: "command",
      success: true,
      result: "ok\n",
      duration: 250,
    });
    await vi.advanceTimersByTimeAsync(2999);
    expect(s.state("c").status).toBe("success");
    await vi.advanceTimersByTimeAsync(1);
    expect(s.state("c").status).toBe("idle");
    expect(fake.callsOf("execute_command")).toEqual([
      { shell: "bash", command: "make", timeoutSeconds: 60 },
    ]);
  });

  it("limits the summary to the last N lines; the console log holds the whole output", async () => {
    commandAnswer = { success: true, stdout: lines(25), stderr: "", exitCode: 0 };
    const s = setupExecution([widget("c", command())], fake);
    const run = s.exec.executeWidget("c");
    await vi.advanceTimersByTimeAsync(250);
    await run;
    const tail = lines(25).split("\n").slice(15).join("\n");
    expect(s.state("c").lastResult).toBe(tail);
    expect(s.entries()[0].result).toBe(tail);
    expect(s.notify.mock.calls[0][0].message).toBe(tail);
    expect(s.logs()[1]).toBe(`stdout: ${lines(25)}`);
  });

  it.each([
    ["without a rule it succeeds", null, "success"],
    ["under an exit-code rule it fails", { mode: "exitCode" as const }, "error"],
  ])("a console-window command %s, reading Opened in external terminal", async (_n, rule, type) => {
    const s = setupExecution(
      [widget("t", command({ openInTerminal: true, validation: rule }))],
      fake,
    );
    await s.exec.executeWidget("t");
    expect(s.notify).toHaveBeenCalledWith({
      type,
      title: "Tool",
      message: "Opened in external terminal",
      duration: 4000,
    });
    expect(s.state("t")).toMatchObject({ status: type, lastResult: "Opened in external terminal" });
  });

  it("a timed-out command shows its time-out as an error result", async () => {
    commandAnswer = {
      success: false,
      stdout: "",
      stderr: "",
      exitCode: null,
      error: "Command timed out after 60 seconds",
    };
    const s = setupExecution([widget("c", command())], fake);
    const run = s.exec.executeWidget("c");
    await vi.advanceTimersByTimeAsync(250);
    await run;
    expect(s.state("c")).toMatchObject({
      status: "error",
      lastResult: "Error: Command timed out after 60 seconds",
    });
    expect(s.notify.mock.calls[0][0]).toMatchObject({ type: "error", duration: 4000 });
    expect(s.entries()[0]).toMatchObject({ success: false });
  });

  it("a file opens with File opened; a refused one is an execution failure", async () => {
    const s = setupExecution([widget("f", { type: "file", path: "/a.txt" }, null)], fake);
    await s.exec.executeWidget("f");
    expect(s.state("f")).toMatchObject({ status: "success", lastResult: "File opened" });
    expect(s.logs()).toEqual(["info: Executing widget: ", "info: File opened"]);
    expect(s.entries()[0]).toMatchObject({
      actionType: "file",
      success: true,
      result: "File opened",
    });

    fake.on("open_file", () => {
      throw "Failed to open file: No such file or directory (os error 2)";
    });
    s.widgets.value[0].name = "Notes";
    await s.exec.executeWidget("f");
    const text = "Failed to open file: No such file or directory (os error 2)";
    expect(s.state("f")).toMatchObject({ status: "error", lastResult: `Error: ${text}` });
    expect(s.logs().at(-1)).toBe(`error: Execution failed: ${text}`);
    expect(s.notify).toHaveBeenLastCalledWith({
      type: "error",
      title: "Notes - Execution Failed",
      message: text,
      duration: 5000,
    });
    expect(s.entries()[0]).toMatchObject({ success: false, error: text });
    expect(s.entries()[0].result).toBeUndefined();
    await vi.advanceTimersByTimeAsync(3000);
    expect(s.state("f").status).toBe("idle");
  });

  it("records in the history of the workspace current at the answer, and nothing without one", async () => {
    const s = setupExecution([widget("c", command())], fake);
    const run = s.exec.executeWidget("c");
    s.workspace.value = { id: "ws2", name: "Ops" };
    await vi.advanceTimersByTimeAsync(250);
    await run;
    expect(s.entries()[0]).toMatchObject({ workspaceId: "ws2", workspaceName: "Ops" });
    s.workspace.value = null;
    const again = s.exec.executeWidget("c");
    await vi.advanceTimersByTimeAsync(250);
    await again;
    localStorage.setItem(HISTORY_ENABLED_KEY, "false");
    s.workspace.value = { id: "ws", name: "Dev" };
    const third = s.exec.executeWidget("c");
    await vi.advanceTimersByTimeAsync(250);
    await third;
    expect(s.entries().length).toBe(1);
    expect(s.notify).toHaveBeenCalledTimes(3);
  });

  describe("browser actions", () => {
    const browser = (url: string): WidgetAction => ({
      type: "browser",
      url,
      browser: "/usr/bin/firefox",
      privateMode: true,
    });

    it.each([
      ["two words with a blank", "two words", "https://s/?q=two words"],
      ["dollar signs", "$& $1 $$", "https://s/?q=$& $1 $$"],
    ])("inserts %s as typed", async (_n, answer, url) => {
      const s = setupExecution([widget("b", browser("https://s/?q=$PARAM"))], fake);
      s.prompt.mockResolvedValue(answer);
      await s.exec.executeWidget("b");
      expect(s.prompt).toHaveBeenCalledWith("Enter parameter value:", "", "Parameter Input");
      expect(fake.callsOf("open_url_in_browser")).toEqual([
        { url, browserPath: "/usr/bin/firefox", privateMode: true },
      ]);
      expect(s.widgets.value[0].action).toMatchObject({ url: "https://s/?q=$PARAM" });
      expect(s.logs()).toEqual([`info: Opened URL: ${url}`]);
      expect(s.notify).toHaveBeenCalledWith({
        type: "success",
        title: "Browser Opened",
        message: "URL opened in browser",
        duration: 2000,
      });
      expect(s.runtime.runtimeStates.value.size).toBe(0);
      expect(s.entries()).toEqual([]);
    });

    it("every mark is replaced; a URL without one asks nothing", async () => {
      const s = setupExecution(
        [widget("b", browser("https://$PARAM/$PARAM")), widget("p", browser("https://plain"))],
        fake,
      );
      s.prompt.mockResolvedValue("x");
      await s.exec.executeWidget("b");
      await s.exec.executeWidget("p");
      expect(s.prompt).toHaveBeenCalledTimes(1);
      expect(fake.callsOf("open_url_in_browser").map((a) => a.url)).toEqual([
        "https://x/x",
        "https://plain",
      ]);
    });

    it("a cancelled prompt opens nothing, but the click was counted", async () => {
      const s = setupExecution([widget("b", browser("https://s/?q=$PARAM"))], fake);
      await s.exec.executeWidget("b");
      expect(fake.callsOf("open_url_in_browser")).toEqual([]);
      expect(s.stats.incrementWidgetClick).toHaveBeenCalledWith("b", false);
      expect(s.notify).not.toHaveBeenCalled();
    });

    it("a refused URL is logged and shown as a browser error", async () => {
      fake.on("open_url_in_browser", () => {
        throw "Failed to launch browser: program not found";
      });
      vi.spyOn(console, "error").mockImplementation(() => {});
      const s = setupExecution([widget("b", browser("https://s"))], fake);
      await s.exec.executeWidget("b");
      expect(s.logs()).toEqual([
        "error: Failed to open URL: Failed to launch browser: program not found",
      ]);
      expect(s.notify).toHaveBeenCalledWith({
        type: "error",
        title: "Browser Error",
        message: "Failed to open URL: Failed to launch browser: program not found",
        duration: 4000,
      });
    });
  });
});
