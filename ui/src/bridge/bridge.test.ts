import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { COMMAND_NAMES, emit, getCurrentWindow, invoke, listen } from ".";
import { installFakeBridge, removeFakeBridge, type FakeBridge } from "@/testing/fakeBridge";

describe("bridge", () => {
  let fake: FakeBridge;
  beforeEach(() => {
    fake = installFakeBridge("tray-quick-access");
  });
  afterEach(removeFakeBridge);

  it("sends the command name and arguments and resolves with the answer", async () => {
    fake.on("read_file_preview", (args) => `preview of ${String(args.path)}`);
    await expect(invoke("read_file_preview", { path: "/tmp/a", maxChars: 10 })).resolves.toBe(
      "preview of /tmp/a",
    );
    expect(fake.calls).toEqual([
      { cmd: "read_file_preview", args: { path: "/tmp/a", maxChars: 10 } },
    ]);
  });

  it("sends an empty object for commands without arguments", async () => {
    fake.on("load_workspaces", () => []);
    await expect(invoke("load_workspaces")).resolves.toEqual([]);
    expect(fake.calls[0]).toEqual({ cmd: "load_workspaces", args: {} });
  });

  it("rejects with the native error text", async () => {
    fake.on("load_workspace", () => {
      throw "Failed to read workspace file: No such file or directory (os error 2)";
    });
    await expect(invoke("load_workspace", { id: "x" })).rejects.toBe(
      "Failed to read workspace file: No such file or directory (os error 2)",
    );
    await expect(invoke("greet", { name: "a" })).rejects.toBe("Command greet not found");
  });

  it("rejects every call when the page runs without the native side", async () => {
    removeFakeBridge();
    await expect(invoke("quit_app")).rejects.toBe("Tessaline bridge not available");
    await expect(listen("workspace-updated", () => {})).rejects.toBe(
      "Tessaline bridge not available",
    );
  });

  it("delivers events until the listener unsubscribes, and emits through the native side", async () => {
    const seen: unknown[] = [];
    const stop = await listen("terminal-output-s1", (payload) => seen.push(payload));
    fake.deliver("terminal-output-s1", { type: "stdout", data: "hi\r\n" });
    fake.deliver("terminal-output-s2", { type: "stdout", data: "other" });
    stop();
    fake.deliver("terminal-output-s1", { type: "exit", code: 0, success: true });
    expect(seen).toEqual([{ type: "stdout", data: "hi\r\n" }]);

    await emit("workspace-updated");
    expect(fake.emitted).toEqual([{ event: "workspace-updated", payload: undefined }]);
  });

  it("drives the calling window by its label", async () => {
    for (const cmd of ["plugin:window|show", "plugin:window|hide", "plugin:window|set_focus"]) {
      fake.on(cmd, () => null);
    }
    fake.on("plugin:window|is_visible", () => true);
    const win = getCurrentWindow();
    expect(win.label).toBe("tray-quick-access");
    await win.show();
    await win.setFocus();
    await win.hide();
    await expect(win.isVisible()).resolves.toBe(true);
    expect(fake.calls.map((c) => [c.cmd, c.args.label])).toEqual([
      ["plugin:window|show", "tray-quick-access"],
      ["plugin:window|set_focus", "tray-quick-access"],
      ["plugin:window|hide", "tray-quick-access"],
      ["plugin:window|is_visible", "tray-quick-access"],
    ]);
  });

  it("lists the 49 command names once each", () => {
    expect(COMMAND_NAMES).toHaveLength(49);
    expect(new Set(COMMAND_NAMES).size).toBe(49);
  });

  describe("answers asked for early", () => {
    afterEach(() => delete window.__TESSALINE_EARLY__);

    it("are taken once each, by the first call, instead of a call to the native side", async () => {
      fake.on("load_workspaces", () => ["asked"]);
      window.__TESSALINE_EARLY__ = {
        load_workspaces: Promise.resolve(["early"]),
        load_stats: Promise.reject("Failed to read stats"),
      };
      await expect(invoke("load_workspaces")).resolves.toEqual(["early"]);
      await expect(invoke("load_stats")).rejects.toBe("Failed to read stats");
      await expect(invoke("load_workspaces")).resolves.toEqual(["asked"]);
      expect(fake.calls.map((c) => c.cmd)).toEqual(["load_workspaces"]);
    });

    it("are dropped by any other call, which could change what they read", async () => {
      fake.on("save_workspace", () => null).on("load_workspaces", () => ["asked"]);
      window.__TESSALINE_EARLY__ = { load_workspaces: Promise.resolve(["early"]) };
      await invoke("save_workspace", { workspace: { id: "w" } as never });
      await expect(invoke("load_workspaces")).resolves.toEqual(["asked"]);
      expect(window.__TESSALINE_EARLY__).toBeUndefined();
    });
  });
});
