import { flushPromises, mount } from "@vue/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge, removeFakeBridge, type FakeBridge } from "@/testing/fakeBridge";
import AnchorPage from "./AnchorPage.vue";

function mouse(type: string, screenX = 0, screenY = 0): MouseEvent {
  return new MouseEvent(type, { screenX, screenY, bubbles: true, cancelable: true });
}

describe("anchor page", () => {
  let fake: FakeBridge;
  beforeEach(() => {
    vi.useFakeTimers();
    vi.spyOn(console, "error").mockImplementation(() => {});
    vi.resetModules();
    Object.defineProperty(window.screen, "width", { value: 1920, configurable: true });
    Object.defineProperty(window.screen, "height", { value: 1080, configurable: true });
    fake = installFakeBridge("anchor");
    fake
      .on("load_preferences", () => ({
        anchor: {
          show: true,
          edge: "right",
          positionPercent: 0.4,
          color: "#123456",
          width: 30,
          height: 3,
        },
      }))
      .on("save_preferences", () => null)
      .on("update_anchor_window", () => null)
      .on("show_quick_access_window_command", () => null)
      .on("anchor_bar_hover", () => null);
  });
  afterEach(() => {
    removeFakeBridge();
    vi.useRealTimers();
    vi.restoreAllMocks();
    document.documentElement.style.removeProperty("--anchor-color");
  });

  async function mountPage() {
    const wrapper = mount(AnchorPage, { attachTo: document.body });
    await flushPromises();
    return { wrapper, bar: wrapper.find(".anchor-clickable") };
  }

  it("starts from the stored anchor: colour, edge and place", async () => {
    const { wrapper, bar } = await mountPage();
    expect(document.documentElement.style.getPropertyValue("--anchor-color")).toBe("#123456");
    expect(bar.classes()).toContain("edge-right");
    expect(fake.callsOf("update_anchor_window")).toEqual([{ positionPercent: 0.4, edge: "right" }]);
    wrapper.unmount();
  });

  it("keeps a colour the native side sent while the preferences loaded", async () => {
    const wrapper = mount(AnchorPage, { attachTo: document.body });
    document.documentElement.style.setProperty("--anchor-color", "rgb(1, 2, 3)");
    await flushPromises();
    expect(document.documentElement.style.getPropertyValue("--anchor-color")).toBe("rgb(1, 2, 3)");
    wrapper.unmount();
  });

  it("opens quick access after 300 ms of rest, never when left or pressed before, and tells every entry and exit", async () => {
    const { wrapper, bar } = await mountPage();
    await bar.trigger("mouseenter");
    await vi.advanceTimersByTimeAsync(299);
    await bar.trigger("mouseleave");
    await vi.advanceTimersByTimeAsync(1000);
    await bar.trigger("mouseenter");
    await vi.advanceTimersByTimeAsync(100);
    bar.element.dispatchEvent(mouse("mousedown"));
    await vi.advanceTimersByTimeAsync(1000);
    window.dispatchEvent(mouse("mouseup", 960, 0));
    expect(fake.callsOf("show_quick_access_window_command")).toHaveLength(0);

    await bar.trigger("mouseenter");
    await vi.advanceTimersByTimeAsync(300);
    expect(fake.callsOf("show_quick_access_window_command")).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(700);
    expect(bar.classes()).toContain("cursor-move");
    await bar.trigger("mouseleave");
    expect(fake.callsOf("anchor_bar_hover").map((a) => a.hovered)).toEqual([
      true,
      false,
      true,
      true,
      false,
    ]);
    wrapper.unmount();
  });

  it("follows a drag along the edges and takes the release point's edge", async () => {
    const { wrapper, bar } = await mountPage();
    bar.element.dispatchEvent(mouse("mousedown", 1900, 400));
    window.dispatchEvent(mouse("mousemove", 960, 10));
    window.dispatchEvent(mouse("mousemove", 4, 540));
    window.dispatchEvent(mouse("mouseup", 4, 540));
    window.dispatchEvent(mouse("mousemove", 960, 1075));
    await flushPromises();
    expect(fake.callsOf("update_anchor_window").slice(1)).toEqual([
      { edge: "top", positionPercent: 0.5 },
      { edge: "left", positionPercent: 0.5 },
    ]);
    expect(bar.classes()).toContain("edge-left");
    wrapper.unmount();
  });
});
