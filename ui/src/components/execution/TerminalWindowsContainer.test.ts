import { flushPromises, mount, type VueWrapper } from "@vue/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { TERMINAL_POSITIONS_KEY } from "@/composables/terminal/terminalGeometry";
import { useTerminals } from "@/stores/terminals";
import { installFakeBridge, removeFakeBridge, type FakeBridge } from "@/testing/fakeBridge";
import TerminalWindowsContainer from "./TerminalWindowsContainer.vue";
import { LOADED } from "@/testing/waits";

const mouse = (type: string, x: number, y: number) =>
  new MouseEvent(type, { clientX: x, clientY: y, bubbles: true, cancelable: true });

describe("TerminalWindowsContainer", () => {
  let fake: FakeBridge;
  let wrapper: VueWrapper;
  const terminals = useTerminals();

  async function open(widgetId: string, name: string) {
    const id = terminals.openTerminal(widgetId, name);
    await flushPromises();
    return id;
  }
  const windows = () => wrapper.findAll(".terminal-window");

  beforeEach(() => {
    localStorage.clear();
    vi.useFakeTimers();
    fake = installFakeBridge();
    fake.on("send_terminal_input", () => null);
    wrapper = mount(TerminalWindowsContainer, { attachTo: document.body });
  });
  afterEach(() => {
    for (const t of [...terminals.terminals.value]) terminals.closeTerminal(t.sessionId);
    wrapper.unmount();
    removeFakeBridge();
    vi.useRealTimers();
  });

  it("shows one window per open terminal, in opening order, placed from the store", async () => {
    await open("a", "Build");
    await open("b", "Logs");
    expect(windows().map((w) => w.find(".terminal-title").text())).toEqual(["▶ Build", "▶ Logs"]);
    const style = windows()[1].attributes("style");
    expect(style).toContain("left: 130px");
    expect(style).toContain("top: 130px");
    expect(style).toContain("width: 800px");
    expect(style).toContain("height: 600px");
    expect(style).toContain("z-index: 1001");
    // The emulator comes once its code has loaded.
    await vi.waitFor(
      () => expect(windows()[0].find(".terminal-container .xterm").exists()).toBe(true),
      LOADED,
    );
  });

  it("moves with a drag on the header, storing each step, until the button is released", async () => {
    const id = await open("a", "Build");
    const press = mouse("mousedown", 10, 10);
    windows()[0].find(".terminal-header").element.dispatchEvent(press);
    expect(press.defaultPrevented).toBe(true);
    window.dispatchEvent(mouse("mousemove", 60, 40));
    await flushPromises();
    expect(windows()[0].attributes("style")).toContain("left: 150px");
    expect(JSON.parse(localStorage.getItem(TERMINAL_POSITIONS_KEY)!).a.position).toEqual({
      x: 150,
      y: 130,
    });
    window.dispatchEvent(mouse("mouseup", 60, 40));
    window.dispatchEvent(mouse("mousemove", 500, 500));
    expect(terminals.getTerminal(id)!.position).toEqual({ x: 150, y: 130 });
  });

  it("resizes from the handle, never below 400 by 300, without raising the window", async () => {
    const first = await open("a", "Build");
    await open("b", "Logs");
    const z = terminals.getTerminal(first)!.zIndex;
    windows()[0]
      .find(".terminal-resize-handle")
      .element.dispatchEvent(mouse("mousedown", 900, 700));
    window.dispatchEvent(mouse("mousemove", 950, 720));
    expect(terminals.getTerminal(first)!.size).toEqual({ width: 850, height: 620 });
    window.dispatchEvent(mouse("mousemove", 100, 100));
    expect(terminals.getTerminal(first)!.size).toEqual({ width: 400, height: 300 });
    window.dispatchEvent(mouse("mouseup", 100, 100));
    expect(terminals.getTerminal(first)!.zIndex).toBe(z);

    windows()[0]
      .find(".terminal-body")
      .element.dispatchEvent(mouse("mousedown", 300, 300));
    expect(terminals.getTerminal(first)!.zIndex).toBeGreaterThan(
      terminals.terminals.value[1].zIndex,
    );
  });

  it("minimizes to its header and comes back, and closes", async () => {
    const id = await open("a", "Build");
    const button = () => windows()[0].find(".minimize-btn");
    expect(button().text()).toBe("_");
    await button().trigger("click");
    expect(button().text()).toBe("□");
    expect(windows()[0].attributes("style")).toContain("height: auto");
    expect((windows()[0].find(".terminal-body").element as HTMLElement).style.display).toBe("none");
    await button().trigger("click");
    expect(button().text()).toBe("_");
    expect(windows()[0].attributes("style")).toContain("height: 600px");

    await windows()[0].find(".close-btn").trigger("click");
    expect(terminals.getTerminal(id)).toBeUndefined();
    expect(windows()).toHaveLength(0);
  });
});
