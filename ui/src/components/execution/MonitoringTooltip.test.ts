import { mount } from "@vue/test-utils";
import { afterEach, describe, expect, it } from "vitest";
import { nextTick } from "vue";
import MonitoringTooltip from "./MonitoringTooltip.vue";

function target(left: number, top: number, width: number): HTMLElement {
  const element = document.createElement("div");
  element.getBoundingClientRect = () =>
    ({ left, top, width, height: 80, right: left + width, bottom: top + 80 }) as DOMRect;
  return element;
}

const bubble = () => document.body.querySelector<HTMLElement>(".monitoring-tooltip");

describe("MonitoringTooltip", () => {
  afterEach(() => {
    document.body.innerHTML = "";
  });

  it("says what a click does, with the icon of the current state", async () => {
    const wrapper = mount(MonitoringTooltip, {
      props: { isMonitoring: false, interval: 30, show: true, targetElement: target(0, 0, 10) },
      attachTo: document.body,
    });
    expect(bubble()?.textContent?.trim()).toBe("Click to start monitoring (every 30s)");
    expect(bubble()?.querySelector(".tooltip-icon.lucide-play")).not.toBeNull();
    await wrapper.setProps({ isMonitoring: true });
    expect(bubble()?.textContent?.trim()).toBe("Click to stop monitoring (30s)");
    expect(bubble()?.querySelector(".tooltip-icon.lucide-square")).not.toBeNull();
    await wrapper.setProps({ show: false });
    expect(bubble()).toBeNull();
    wrapper.unmount();
  });

  it("anchors at the middle of the target's top edge, placed again only when shown or retargeted", async () => {
    const first = target(100, 200, 120);
    const wrapper = mount(MonitoringTooltip, {
      props: { isMonitoring: false, interval: 5, show: false, targetElement: first },
      attachTo: document.body,
    });
    await wrapper.setProps({ show: true });
    expect(bubble()?.style.left).toBe("160px");
    expect(bubble()?.style.top).toBe("200px");
    first.getBoundingClientRect = () => ({ left: 0, top: 0, width: 0 }) as DOMRect;
    await wrapper.setProps({ interval: 6 });
    expect(bubble()?.style.left).toBe("160px");
    await wrapper.setProps({ targetElement: target(10, 20, 40) });
    await nextTick();
    expect(bubble()?.style.left).toBe("30px");
    expect(bubble()?.style.top).toBe("20px");
    expect(wrapper.element.contains(bubble())).toBe(false);
    wrapper.unmount();
  });
});
