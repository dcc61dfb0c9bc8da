import { mount, type VueWrapper } from "@vue/test-utils";
import { afterEach, describe, expect, it, vi } from "vitest";
import { nextTick } from "vue";
import { LOADING_DELAY_MS } from "@/composables/dashboard/widgetRuntimeView";
import { SHOW_HELP_TOOLTIP_KEY } from "@/composables/frame/provided";
import { testWidget } from "@/testing/dashboardStore";
import { wheelEvent } from "@/testing/events";
import type { MonitorAction, Widget as WidgetRecord } from "@/types/records";
import Widget from "./Widget.vue";

function mountWidget(props: Record<string, unknown> = {}, widget: Partial<WidgetRecord> = {}) {
  return mount(Widget, {
    props: { widget: testWidget("w", { position: { x: 40, y: 40 }, ...widget }), ...props },
    attachTo: document.body,
  });
}

const mouse = (type: string, x: number, y: number, init: MouseEventInit = {}) =>
  new MouseEvent(type, {
    clientX: x,
    clientY: y,
    button: 0,
    bubbles: true,
    cancelable: true,
    ...init,
  });

function names(wrapper: VueWrapper): string[] {
  return Object.keys(wrapper.emitted());
}

describe("Widget", () => {
  afterEach(() => {
    document.body.innerHTML = "";
  });

  it("drags in edit mode: snapped positions, group deltas when flagged, and the end", async () => {
    const wrapper = mountWidget({ gridSize: 20, snapToGrid: true, zoom: 2 }, { selected: true });
    const down = mouse("mousedown", 100, 100);
    wrapper.element.dispatchEvent(down);
    expect(down.defaultPrevented).toBe(true);
    document.dispatchEvent(mouse("mousemove", 131, 79));
    document.dispatchEvent(mouse("mouseup", 131, 79));
    document.dispatchEvent(mouse("mousemove", 300, 300));
    expect(wrapper.emitted("update:position")).toEqual([["w", { x: 60, y: 20 }]]);
    expect(wrapper.emitted("drag-selected")).toEqual([["w", { deltaX: 15.5, deltaY: -10.5 }]]);
    expect(names(wrapper)).toEqual(expect.arrayContaining(["select", "drag-start", "drag-end"]));
    wrapper.unmount();
  });

  it("sends no group events for a widget outside the group, and never drags on Ctrl", async () => {
    const wrapper = mountWidget({ snapToGrid: false });
    wrapper.element.dispatchEvent(mouse("mousedown", 0, 0, { ctrlKey: true }));
    document.dispatchEvent(mouse("mousemove", 50, 50));
    expect(wrapper.emitted("select")).toHaveLength(1);
    expect(wrapper.emitted("drag-start")).toBeUndefined();
    expect(wrapper.emitted("update:position")).toBeUndefined();
    wrapper.element.dispatchEvent(mouse("mousedown", 0, 0));
    document.dispatchEvent(mouse("mousemove", 5, -100));
    document.dispatchEvent(mouse("mouseup", 5, -100));
    expect(wrapper.emitted("update:position")).toEqual([["w", { x: 45, y: 0 }]]);
    expect(wrapper.emitted("drag-selected")).toBeUndefined();
    expect(wrapper.emitted("drag-end")).toBeUndefined();
    wrapper.unmount();
  });

  it("resizes from its handles, moving the widget for a north-west one", async () => {
    const wrapper = mountWidget({ selected: true, snapToGrid: false });
    const handles = wrapper.findAll(".resize-handle");
    expect(handles.map((h) => h.classes()[1])).toEqual(
      ["n", "ne", "e", "se", "s", "sw", "w", "nw"].map((d) => `resize-handle-${d}`),
    );
    handles[7].element.dispatchEvent(mouse("mousedown", 10, 10));
    document.dispatchEvent(mouse("mousemove", 30, 0));
    document.dispatchEvent(mouse("mouseup", 30, 0));
    expect(wrapper.emitted("update:size")).toEqual([["w", { width: 80, height: 60 }]]);
    expect(wrapper.emitted("update:position")).toEqual([["w", { x: 60, y: 30 }]]);
    expect(names(wrapper)).toEqual(
      expect.arrayContaining(["resize-start", "select", "resize-end"]),
    );
    expect(wrapper.emitted("drag-start")).toBeUndefined();
    wrapper.unmount();
  });

  it("runs on a click in run mode unless it has no action; the terminal button runs only there", async () => {
    const command = { type: "command", shell: "bash", command: "ls" } as const;
    const wrapper = mountWidget({ configMode: false }, { action: command });
    expect(wrapper.classes()).toEqual(
      expect.arrayContaining(["usage-mode", "has-action", "status-idle"]),
    );
    await wrapper.trigger("click");
    await wrapper.find(".terminal-button").trigger("click");
    expect(wrapper.emitted("execute")).toEqual([["w"]]);
    expect(wrapper.emitted("execute-in-terminal")).toEqual([["w"]]);
    wrapper.element.dispatchEvent(mouse("mousedown", 0, 0));
    await wrapper.trigger("dblclick");
    expect(wrapper.emitted("select")).toBeUndefined();
    expect(wrapper.emitted("edit")).toBeUndefined();
    wrapper.unmount();

    const idle = mountWidget({ configMode: false });
    await idle.trigger("click");
    expect(idle.emitted("execute")).toBeUndefined();
    expect(idle.find(".terminal-button").exists()).toBe(false);
    idle.unmount();
  });

  it("takes the judged colour and the long run's spinner from its run state, and drops them with it", async () => {
    vi.useFakeTimers();
    try {
      const monitor: MonitorAction = {
        type: "monitor",
        method: "GET",
        url: "http://127.0.0.1:1/health",
        interval: 10,
        validation: { mode: "none", okColor: "#00ff00" },
      };
      const wrapper = mountWidget(
        { configMode: false, runtime: { status: "running", isMonitoring: true } },
        { action: monitor, appearance: { color: "w", backgroundColor: "#123456" } },
      );
      const background = () => (wrapper.element as HTMLElement).style.backgroundColor;
      expect(wrapper.find(".loading-overlay").exists()).toBe(false);
      vi.advanceTimersByTime(LOADING_DELAY_MS);
      await nextTick();
      expect(wrapper.find(".loading-overlay").exists()).toBe(true);
      await wrapper.setProps({ runtime: { status: "success", isMonitoring: true } });
      expect(wrapper.find(".loading-overlay").exists()).toBe(false);
      expect(background()).toBe("#00ff00");
      // A run state that goes takes its colour with it.
      await wrapper.setProps({ runtime: undefined });
      expect(background()).toBe("#123456");
      wrapper.unmount();
    } finally {
      vi.useRealTimers();
    }
  });

  it("shows the bar filling between runs only while monitored, periodic and in run mode", async () => {
    const monitor = {
      type: "monitor",
      method: "GET",
      url: "http://127.0.0.1:1/health",
      interval: 10,
    } as const;
    const runtime = { status: "success", isMonitoring: true, lastRun: Date.now() - 5000 } as const;
    const cases = [
      { props: { configMode: false, runtime }, action: monitor, bar: true },
      { props: { configMode: true, runtime }, action: monitor, bar: false },
      {
        props: { configMode: false, runtime: { ...runtime, isMonitoring: false } },
        action: monitor,
        bar: false,
      },
      { props: { configMode: false, runtime }, action: { type: "none" } as const, bar: false },
    ];
    for (const { props, action, bar } of cases) {
      const wrapper = mountWidget(props, { action });
      await wrapper.trigger("mouseenter");
      const found = wrapper.find(".progress-bar");
      expect(found.exists(), JSON.stringify(props)).toBe(bar);
      if (bar) {
        // Half the period since the last run, shown at once under the mouse.
        const width = parseFloat((found.element as HTMLElement).style.width);
        expect(width).toBeGreaterThanOrEqual(50);
        expect(width).toBeLessThan(60);
        await wrapper.trigger("mouseleave");
      }
      wrapper.unmount();
    }
  });

  it("changes its font size on Ctrl + wheel in edit mode only", async () => {
    const edit = mountWidget(
      {},
      { appearance: { color: "a", backgroundColor: "b", fontSize: 72 } },
    );
    const up = wheelEvent(-1, true);
    edit.element.dispatchEvent(up);
    edit.element.dispatchEvent(wheelEvent(1, true));
    edit.element.dispatchEvent(wheelEvent(1, false));
    expect(up.defaultPrevented).toBe(true);
    expect(edit.emitted("update:appearance")).toEqual([
      ["w", { fontSize: 72 }],
      ["w", { fontSize: 71 }],
    ]);
    edit.unmount();
    const run = mountWidget({ configMode: false });
    const zoom = wheelEvent(1, true);
    run.element.dispatchEvent(zoom);
    expect(zoom.defaultPrevented).toBe(false);
    expect(run.emitted("update:appearance")).toBeUndefined();
    run.unmount();
  });

  it("draws itself in canvas units whatever the zoom and shows the icon text the map lacks, and the name", () => {
    const wrapper = mountWidget(
      {
        zoom: 0.5,
        selected: true,
        isMonitoring: true,
        runtime: { status: "running", isMonitoring: true },
      },
      {
        name: "Deploy",
        zIndex: 7,
        appearance: { color: "w", backgroundColor: "k", icon: "rocket-x" },
      },
    );
    const style = wrapper.attributes("style");
    expect(style).toContain("left: 40px");
    expect(style).toContain("width: 120px");
    expect(style).toContain("z-index: 7");
    expect(wrapper.classes()).toEqual(
      expect.arrayContaining(["selected", "monitoring", "status-running"]),
    );
    expect(wrapper.find(".widget-icon").text()).toBe("rocket-x");
    expect(wrapper.find(".widget-name").text()).toBe("Deploy");
    wrapper.unmount();
  });

  it("asks for the terminal tip when the pointer enters its button", async () => {
    const shown: unknown[] = [];
    const wrapper = mount(Widget, {
      props: {
        widget: testWidget("w", { action: { type: "command", shell: "sh", command: "x" } }),
        configMode: false,
      },
      global: {
        provide: {
          [SHOW_HELP_TOOLTIP_KEY as symbol]: (entry: { id: string }, target: Element) =>
            shown.push([entry.id, target]),
        },
      },
    });
    await wrapper.find(".terminal-button").trigger("mouseenter");
    expect(shown).toEqual([["terminal-button", wrapper.find(".terminal-button").element]]);
    wrapper.unmount();
  });
});
