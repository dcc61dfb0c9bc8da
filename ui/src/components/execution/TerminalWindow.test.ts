import { flushPromises, mount, type VueWrapper } from "@vue/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useWidgetExecution } from "@/composables/execution/useWidgetExecution";
import { useTerminals } from "@/stores/terminals";
import { installFakeBridge, removeFakeBridge, type FakeBridge } from "@/testing/fakeBridge";
import type { Widget } from "@/types/records";
import TerminalWindowsContainer from "./TerminalWindowsContainer.vue";
import { LOADED } from "@/testing/waits";

const widget: Widget = {
  id: "w",
  name: "Shell",
  appearance: { color: "#fff", backgroundColor: "#000" },
  action: { type: "command", shell: "bash", command: "cat" },
  position: { x: 0, y: 0 },
};

// Keys as the browser delivers them to the terminal's input element.
function type(wrapper: VueWrapper, keys: string[]): void {
  const input = wrapper.find(".terminal-window textarea").element as HTMLTextAreaElement;
  input.focus();
  for (const key of keys) {
    const code = key === "Backspace" ? 8 : key === "Enter" ? 13 : key.toUpperCase().charCodeAt(0);
    input.dispatchEvent(
      new KeyboardEvent("keydown", { key, keyCode: code, bubbles: true, cancelable: true }),
    );
  }
}

describe("an in-app terminal of a streamed run", () => {
  let fake: FakeBridge;
  let wrapper: VueWrapper;

  const rows = () =>
    wrapper
      .findAll(".terminal-window .xterm-rows > div")
      .map((row) => row.text().trimEnd())
      .filter(Boolean);

  beforeEach(() => {
    localStorage.clear();
    vi.useFakeTimers();
    fake = installFakeBridge();
    fake.on("send_terminal_input", () => null);
    wrapper = mount(TerminalWindowsContainer, { attachTo: document.body });
  });
  afterEach(() => {
    const terminals = useTerminals();
    for (const t of [...terminals.terminals.value]) terminals.closeTerminal(t.sessionId);
    wrapper.unmount();
    removeFakeBridge();
    vi.useRealTimers();
  });

  it("opens a window that shows the session's output from its start and sends edited lines", async () => {
    let sessionId = "";
    // The first output comes before the start answers; the window must already listen.
    fake.on("execute_command_stream", (args) => {
      sessionId = String(args.sessionId);
      fake.deliver(`terminal-output-${sessionId}`, { type: "stdout", data: "ready\r\n" });
      return null;
    });
    const exec = useWidgetExecution([widget], null, async () => null, { notify: undefined });
    await exec.executeWidgetInTerminal("w");
    await flushPromises();
    expect(wrapper.find(".terminal-title").text()).toBe("▶ Shell");
    // The emulator comes once its code has loaded; the output waited for it.
    await vi.waitFor(() => expect(rows()).toEqual(["ready"]), LOADED);

    type(wrapper, ["l", "x", "Backspace", "s", "Enter"]);
    fake.deliver(`terminal-output-${sessionId}`, { type: "stderr", data: "oops\r\n" });
    fake.deliver(`terminal-output-${sessionId}`, { type: "exit", code: 1, success: false });
    await vi.advanceTimersByTimeAsync(100);

    expect(fake.callsOf("send_terminal_input")).toEqual([{ sessionId, input: "ls\n" }]);
    expect(rows()).toEqual(["ready", "ls", "oops", "[Process exited with code 1]"]);
  });
});
