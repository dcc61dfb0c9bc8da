import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { installFakeBridge, removeFakeBridge, type FakeBridge } from "@/testing/fakeBridge";
import type { WidgetAction } from "@/types/records";
import { executeAction } from "./executeAction";
import { createBrowsers } from "@/composables/shared/useBrowsers";

const commandResult = { success: true, stdout: "hi\r\n", stderr: "", exitCode: 0, error: null };
const monitorResult = { success: false, statusCode: 503, latencyMs: 12, error: null };

describe("executeAction", () => {
  let fake: FakeBridge;

  beforeEach(() => {
    fake = installFakeBridge();
    fake
      .on("execute_command", () => commandResult)
      .on("open_terminal", () => null)
      .on("monitor_http", () => monitorResult)
      .on("open_file", () => null)
      .on("open_url_in_browser", () => null);
  });
  afterEach(removeFakeBridge);

  const validation = { mode: "exitCode" as const, expectedExitCode: 0 };
  const cases: {
    name: string;
    action: WidgetAction;
    cmd: string;
    sent: Record<string, unknown>;
  }[] = [
    {
      name: "a command runs once with the fixed time-out, whatever its own time-out holds",
      action: {
        type: "command",
        shell: "bash",
        command: "echo hi",
        args: ["x"],
        workingDirectory: "/tmp",
        timeout: 5,
        validation,
        autoClose: true,
      },
      cmd: "execute_command",
      sent: { shell: "bash", command: "echo hi", workingDirectory: "/tmp", timeoutSeconds: 60 },
    },
    {
      name: "a command without a working directory leaves the key out",
      action: { type: "command", shell: "sh", command: "  ls  " },
      cmd: "execute_command",
      sent: { shell: "sh", command: "  ls  ", timeoutSeconds: 60 },
    },
    {
      name: "a null working directory goes as null",
      action: { type: "command", shell: "sh", command: "ls", workingDirectory: null },
      cmd: "execute_command",
      sent: { shell: "sh", command: "ls", workingDirectory: null, timeoutSeconds: 60 },
    },
    {
      name: "a periodic command never opens a console window",
      action: { type: "command", shell: "bash", command: "up", openInTerminal: true, interval: 5 },
      cmd: "execute_command",
      sent: { shell: "bash", command: "up", timeoutSeconds: 60 },
    },
    {
      name: "a console-window command with interval 0 opens a console window",
      action: { type: "command", shell: "bash", command: "top", openInTerminal: true, interval: 0 },
      cmd: "open_terminal",
      sent: { shell: "bash", command: "top", autoClose: false },
    },
    {
      name: "a console-window command passes its own autoClose and working directory",
      action: {
        type: "command",
        shell: "cmd",
        command: "dir",
        openInTerminal: true,
        autoClose: true,
        workingDirectory: "/home",
        args: ["a"],
        timeout: 3,
      },
      cmd: "open_terminal",
      sent: { shell: "cmd", command: "dir", workingDirectory: "/home", autoClose: true },
    },
    {
      name: "a monitor sends url, method and headers with a 10 second time-out",
      action: {
        type: "monitor",
        url: "example.com/ health",
        method: "HEAD",
        headers: { A: "1" },
        interval: 30,
        validation,
        autoClose: true,
      },
      cmd: "monitor_http",
      sent: { url: "example.com/ health", method: "HEAD", headers: { A: "1" }, timeoutSeconds: 10 },
    },
    {
      name: "a monitor with null headers sends null",
      action: { type: "monitor", url: "http://h", method: "GET", headers: null },
      cmd: "monitor_http",
      sent: { url: "http://h", method: "GET", headers: null, timeoutSeconds: 10 },
    },
    {
      name: "a file goes with its arguments",
      action: { type: "file", path: "/a b/c.txt", args: ["-x", ""] },
      cmd: "open_file",
      sent: { path: "/a b/c.txt", args: ["-x", ""] },
    },
    {
      name: "a file without arguments leaves them out",
      action: { type: "file", path: "/a" },
      cmd: "open_file",
      sent: { path: "/a" },
    },
    {
      name: "a browser action opens in its browser, never sending the custom path",
      action: {
        type: "browser",
        url: "https://x/?q=$PARAM",
        browser: "/usr/bin/firefox",
        customPath: "/opt/other",
        privateMode: true,
      },
      cmd: "open_url_in_browser",
      sent: { url: "https://x/?q=$PARAM", browserPath: "/usr/bin/firefox", privateMode: true },
    },
    {
      name: "a browser action without a browser opens the default one, not private",
      action: { type: "browser", url: "https://x", browser: "" },
      cmd: "open_url_in_browser",
      sent: { url: "https://x", browserPath: "default", privateMode: false },
    },
    {
      name: "a null browser and null private mode read as default and false",
      action: { type: "browser", url: "https://x", browser: null, privateMode: null },
      cmd: "open_url_in_browser",
      sent: { url: "https://x", browserPath: "default", privateMode: false },
    },
  ];

  it.each(cases)("$name", async ({ action, cmd, sent }) => {
    await executeAction(action, createBrowsers());
    expect(fake.calls).toEqual([{ cmd, args: sent }]);
  });

  it("answers each road with the native answer or its own fixed answer", async () => {
    const browsers = createBrowsers();
    const run = (action: WidgetAction) => executeAction(action, browsers);
    expect(await run({ type: "command", shell: "sh", command: "x" })).toEqual(commandResult);
    expect(await run({ type: "monitor", url: "u", method: "GET" })).toEqual(monitorResult);
    expect(await run({ type: "command", shell: "sh", command: "x", openInTerminal: true })).toEqual(
      { success: true, stdout: "Opened in external terminal", stderr: "" },
    );
    expect(await run({ type: "file", path: "/a" })).toBeUndefined();
    expect(await run({ type: "browser", url: "u" })).toBeUndefined();
    expect(await run({ type: "none" })).toEqual({
      success: true,
      message: "No action configured",
    });
    expect(fake.callsOf("get_installed_browsers")).toEqual([]);
  });

  it("passes native rejections on unchanged and refuses unknown types before any call", async () => {
    fake.on("execute_command", () => {
      throw "Unsupported shell: zsh";
    });
    fake.on("open_terminal", () => {
      throw "Failed to start terminal: program not found";
    });
    const browsers = createBrowsers();
    await expect(
      executeAction({ type: "command", shell: "zsh", command: "x" }, browsers),
    ).rejects.toBe("Unsupported shell: zsh");
    await expect(
      executeAction({ type: "command", shell: "sh", command: "x", openInTerminal: true }, browsers),
    ).rejects.toBe("Failed to start terminal: program not found");
    const calls = fake.calls.length;
    await expect(
      executeAction({ type: "script" } as unknown as WidgetAction, browsers),
    ).rejects.toThrow("Unknown action type: script");
    expect(fake.calls.length).toBe(calls);
  });
});
