import { flushPromises, mount, type DOMWrapper } from "@vue/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { testWidget, testWorkspace } from "@/testing/dashboardStore";
import { dragEvent, wheelEvent } from "@/testing/events";
import { installFakeBridge, removeFakeBridge, type FakeBridge } from "@/testing/fakeBridge";
import type { Widget, WidgetAction, Workspace } from "@/types/records";

const run = (command: string): WidgetAction => ({ type: "command", shell: "sh", command });
const listed = (id: string, action = run(`echo ${id}`)): Widget =>
  testWidget(id, { name: id, quickAccess: true, action });

interface Setup {
  files?: Workspace[];
  preferences?: Record<string, unknown>;
  fromAnchor?: boolean;
  /** Whether the native side says the pointer is over the anchor bar. */
  overBar?: () => boolean;
  command?: (args: Record<string, unknown>) => unknown;
  /** Called as the window is shown, with the fake to deliver events from. */
  onShow?: (fake: FakeBridge) => void;
}

// A freshly loaded page: its own stores over the fake bridge, as each quick-access window has.
async function mountPage(s: Setup = {}) {
  vi.resetModules();
  const fake: FakeBridge = installFakeBridge(
    s.fromAnchor ? "anchor-quick-access" : "tray-quick-access",
  );
  let files = s.files ?? [];
  let stored: Record<string, unknown> = s.preferences ?? {};
  fake
    .on("load_workspaces", () => files)
    .on("save_workspace", (a) => {
      const ws = a.workspace as Workspace;
      files = files.map((f) => (f.id === ws.id ? ws : f));
      return null;
    })
    .on("load_preferences", () => stored)
    .on("save_preferences", (a) => void (stored = a.preferences as Record<string, unknown>))
    .on("load_themes", () => [])
    .on("load_active_theme", () => "theme-dark")
    .on("load_stats", () => ({ widgets: [], version: 1, lastUpdated: "2025-01-01T00:00:00Z" }))
    .on("save_stats", () => null)
    .on("execute_command", s.command ?? (() => ({ success: true, stdout: "ok", stderr: "" })))
    .on("resize_quick_access_window", () => null)
    .on("update_anchor_size", () => null)
    .on("update_anchor_color", () => null)
    .on("anchor_bar_hovered", () => s.overBar?.() ?? false)
    .on("open_main_window", () => null)
    .on("quit_app", () => null);
  for (const op of ["hide", "set_focus"]) fake.on(`plugin:window|${op}`, () => null);
  fake.on("plugin:window|show", () => (s.onShow?.(fake), null));
  const { default: TrayQuickAccess } = await import("./TrayQuickAccess.vue");
  const wrapper = mount(TrayQuickAccess, {
    props: { fromAnchor: s.fromAnchor ?? false },
    attachTo: document.body,
  });
  await flushPromises();
  const windowOps = () =>
    fake.calls
      .map((c) => c.cmd)
      .filter((c) => c.startsWith("plugin:window|") || c === "resize_quick_access_window")
      .map((c) => c.replace("plugin:window|", ""));
  const heights = () => fake.callsOf("resize_quick_access_window").map((a) => a.height);
  const names = () => wrapper.findAll(".shortcut-name").map((n) => n.text());
  const focus = async (focused: boolean) => {
    fake.deliver("window:focus-changed", focused);
    await flushPromises();
  };
  return {
    wrapper,
    fake,
    windowOps,
    heights,
    names,
    focus,
    stored: () => stored,
    files: () => files,
  };
}

function itemNamed(wrapper: { findAll(s: string): DOMWrapper<Element>[] }, name: string) {
  return wrapper.findAll(".shortcut-item").find((i) => i.find(".shortcut-name").text() === name)!;
}

const threeListed = () => [
  testWorkspace("ws1", [listed("A"), listed("B")]),
  testWorkspace("ws2", [testWidget("plain"), listed("C")]),
];

describe("the quick-access page", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    localStorage.clear();
    vi.spyOn(console, "error").mockImplementation(() => {});
  });
  afterEach(() => {
    removeFakeBridge();
    document.body.innerHTML = "";
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it(
    "hides, loads, sizes itself to its list and only then shows and takes the focus",
    { timeout: 30_000 },
    async () => {
      const empty = await mountPage();
      expect(empty.windowOps()).toEqual([
        "hide",
        "resize_quick_access_window",
        "show",
        "set_focus",
      ]);
      expect(empty.fake.callsOf("resize_quick_access_window")).toEqual([
        { height: 295, fromAnchor: false },
      ]);
      expect(empty.wrapper.find(".no-shortcuts").text()).toContain(
        'Enable "Quick Access" in widget settings to add shortcuts here.',
      );
      empty.wrapper.unmount();

      const three = await mountPage({
        files: threeListed(),
        preferences: { quickAccessOrder: ["C"] },
      });
      expect(three.names()).toEqual(["C", "A", "B"]);
      // Once after the load and again as the list grew from nothing: the same height.
      expect(new Set(three.heights())).toEqual(new Set([307]));
      expect(three.windowOps().slice(-2)).toEqual(["show", "set_focus"]);
      expect(three.wrapper.find(".shortcut-item").attributes("title")).toBe(
        "Execute: Command: echo C",
      );

      // A reopen reloads and sizes again; the list lost a widget meanwhile.
      three.fake.handlers.set("load_workspaces", () => [testWorkspace("ws1", [listed("A")])]);
      three.fake.deliver("tray-quick-access-reopen");
      await flushPromises();
      expect(three.names()).toEqual(["A"]);
      expect(three.heights()).toContain(200);
      expect(three.windowOps().slice(-2)).toEqual(["show", "set_focus"]);
    },
  );

  it("hears a reopen asked for the moment the window first shows", async () => {
    let shows = 0;
    const page = await mountPage({
      files: threeListed(),
      onShow: (fake) => {
        if (++shows === 1) fake.deliver("tray-quick-access-reopen");
      },
    });
    await flushPromises();
    expect(shows).toBe(2);
    expect(page.windowOps().slice(-2)).toEqual(["show", "set_focus"]);
  });

  it("runs a clicked widget, records it under its own workspace and hides, even when it fails", async () => {
    let fail = false;
    const p = await mountPage({
      files: threeListed(),
      command: (a) => {
        if (fail) throw "program not found";
        return { success: true, stdout: `ran ${String(a.command)}`, stderr: "" };
      },
    });
    const item = (name: string) => itemNamed(p.wrapper, name);
    await item("C").trigger("click");
    await flushPromises();
    expect(p.fake.callsOf("execute_command")).toMatchObject([{ shell: "sh", command: "echo C" }]);
    const history = () => JSON.parse(localStorage.getItem("execution_history") ?? "[]");
    expect(history()).toMatchObject([{ widgetId: "C", workspaceId: "ws2", success: true }]);
    expect(p.windowOps().at(-1)).toBe("hide");

    fail = true;
    const before = p.windowOps().length;
    await item("A").trigger("click");
    await flushPromises();
    expect(history()[0]).toMatchObject({ widgetId: "A", workspaceId: "ws1", success: false });
    expect(p.windowOps().slice(before)).toEqual(["hide"]);
  });

  it("closes on losing the focus unless a size change or the colour chooser holds it", async () => {
    const p = await mountPage({
      files: threeListed(),
      fromAnchor: true,
      preferences: { anchor: { width: 30, height: 3 } },
    });
    const hides = () => p.windowOps().filter((op) => op === "hide").length;
    const loads = () => p.fake.callsOf("load_workspaces").length;

    await p.focus(true);
    expect(loads()).toBe(2);
    await p.focus(false);
    expect(hides()).toBe(2);

    await p.wrapper.find(".settings-btn").trigger("click");
    await flushPromises();
    expect(p.heights().at(-1)).toBe(439);
    await p.wrapper.find("button[title='Increase width']").trigger("click");
    await flushPromises();
    expect(p.fake.callsOf("update_anchor_size")).toEqual([{ width: 31, height: 3 }]);
    await p.focus(false);
    await p.focus(true);
    expect([hides(), loads()]).toEqual([2, 2]);
    await vi.advanceTimersByTimeAsync(1000);

    // From the input's click until its change, the chooser's dialog may take the focus.
    const input = p.wrapper.find("input[type='color']");
    await input.trigger("click");
    await p.focus(false);
    expect(hides()).toBe(2);
    (input.element as HTMLInputElement).value = "#12ab34";
    await input.trigger("input");
    await input.trigger("change");
    await p.focus(false);
    expect(hides()).toBe(3);
    expect(p.fake.callsOf("update_anchor_color")).toEqual([{ color: "#12ab34" }]);

    // A chooser dismissed without a change: the focus coming back ends its hold.
    await p.wrapper.find(".settings-btn").trigger("click");
    await p.wrapper.find("input[type='color']").trigger("click");
    await p.focus(false);
    await p.focus(true);
    expect([hides(), loads()]).toEqual([3, 2]);
    await p.focus(false);
    expect(hides()).toBe(4);

    await vi.advanceTimersByTimeAsync(2000);
    expect(p.stored().anchor).toMatchObject({ color: "#12ab34", width: 31, height: 3 });
  });

  it("in the anchor kind closes 300 ms after the pointer left, unless it came back", async () => {
    for (const fromAnchor of [true, false]) {
      const p = await mountPage({ files: threeListed(), fromAnchor });
      const hides = () => p.windowOps().filter((op) => op === "hide").length;
      const root = p.wrapper.find(".tray-quick-access");
      await root.trigger("mouseleave");
      await vi.advanceTimersByTimeAsync(299);
      await root.trigger("mouseenter");
      await vi.advanceTimersByTimeAsync(1000);
      expect(hides()).toBe(1);
      await root.trigger("mouseleave");
      await vi.advanceTimersByTimeAsync(300);
      expect(hides()).toBe(fromAnchor ? 2 : 1);
      p.wrapper.unmount();
    }
  });

  it("in the anchor kind closes 300 ms after the pointer is over neither the bar nor the window", async () => {
    let overBar = true;
    const p = await mountPage({ files: threeListed(), fromAnchor: true, overBar: () => overBar });
    const root = p.wrapper.find(".tray-quick-access");
    const hides = () => p.windowOps().filter((op) => op === "hide").length - 1;
    const bar = async (over: boolean) => {
      overBar = over;
      p.fake.deliver("anchor-bar-hover", over);
      await flushPromises();
    };
    const hidesAfter = async (ms: number) => {
      await vi.advanceTimersByTimeAsync(ms);
      return hides();
    };
    const reopen = async () => {
      p.fake.deliver("anchor-quick-access-reopen");
      await flushPromises();
    };

    // Opened while resting on the bar: it stays; off the bar without ever coming in, it goes,
    // unless the pointer is back on the bar in time.
    expect(await hidesAfter(1000)).toBe(0);
    await bar(false);
    expect(await hidesAfter(299)).toBe(0);
    await bar(true);
    expect(await hidesAfter(1000)).toBe(0);
    await bar(false);
    expect(await hidesAfter(300)).toBe(1);

    // From the bar into the window (the bar's leave heard after the window's enter), and back to
    // the bar: it stays.
    await reopen();
    await root.trigger("mouseenter");
    await bar(false);
    expect(await hidesAfter(1000)).toBe(1);
    await root.trigger("mouseleave");
    await bar(true);
    expect(await hidesAfter(1000)).toBe(1);
    await bar(false);
    expect(await hidesAfter(300)).toBe(2);

    // The bar was left before the page heard of it (a first window still loading): the showing
    // asks, and the window goes 300 ms after it showed.
    overBar = false;
    await reopen();
    expect(await hidesAfter(299)).toBe(2);
    expect(await hidesAfter(1)).toBe(3);

    // Hidden, it does not go again when the pointer later passes the bar.
    await bar(true);
    await bar(false);
    expect(await hidesAfter(1000)).toBe(3);
  });

  it("reorders by drag in edit mode and stores the order", async () => {
    const files = [
      testWorkspace(
        "ws1",
        ["A", "B", "C", "D"].map((id) => listed(id)),
      ),
    ];
    const p = await mountPage({ files });
    const items = () => p.wrapper.findAll(".shortcut-item");
    const drag = async (from: number, onto: number, upperHalf: boolean) => {
      const target = items()[onto].element;
      target.getBoundingClientRect = () => ({ top: 100, height: 60 }) as DOMRect;
      items()[from].element.dispatchEvent(dragEvent("dragstart"));
      target.dispatchEvent(dragEvent("dragover", { clientY: upperHalf ? 110 : 150 }));
      target.dispatchEvent(dragEvent("drop"));
      items()[from].element.dispatchEvent(dragEvent("dragend"));
      await flushPromises();
    };

    await drag(0, 2, false); // outside edit mode nothing is draggable
    await items()[0].trigger("click");
    await flushPromises();
    expect(p.names()).toEqual(["A", "B", "C", "D"]);
    expect(p.fake.callsOf("execute_command")).toHaveLength(1);

    await p.wrapper.find(".settings-btn").trigger("click");
    expect(p.wrapper.find(".header h3").text()).toBe("Settings");
    expect(items()[0].attributes("draggable")).toBe("true");
    await drag(0, 2, false);
    expect(p.names()).toEqual(["B", "C", "A", "D"]);
    await drag(3, 1, true);
    expect(p.names()).toEqual(["B", "D", "C", "A"]);
    await items()[0].trigger("click");
    expect(p.fake.callsOf("execute_command")).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(2000);
    expect(p.stored().quickAccessOrder).toEqual(["B", "D", "C", "A"]);
  });

  it("steps the anchor size with the wheel", async () => {
    const p = await mountPage({
      files: threeListed(),
      fromAnchor: true,
      preferences: { anchor: { color: "#223344", width: 31, height: 2 } },
    });
    await p.wrapper.find(".settings-btn").trigger("click");
    const width = p.wrapper.find(".width-value");
    expect(width.text()).toBe("31px");
    width.element.dispatchEvent(wheelEvent(-100));
    await flushPromises();
    const height = p.wrapper.find(".height-value");
    height.element.dispatchEvent(wheelEvent(100));
    height.element.dispatchEvent(wheelEvent(100));
    await flushPromises();
    expect(p.fake.callsOf("update_anchor_size")).toEqual([
      { width: 32, height: 2 },
      { width: 32, height: 1 },
    ]);
    expect((p.wrapper.find("input[type='color']").element as HTMLInputElement).value).toBe(
      "#223344",
    );
  });

  it("removes a widget through its menu, then tells the other pages", async () => {
    Object.defineProperty(window, "innerWidth", { value: 300, configurable: true });
    Object.defineProperty(window, "innerHeight", { value: 307, configurable: true });
    const p = await mountPage({
      files: threeListed(),
      preferences: { quickAccessOrder: ["B", "C"] },
    });
    const c = itemNamed(p.wrapper, "C");
    await c.trigger("contextmenu", { clientX: 290, clientY: 5 });
    const menu = p.wrapper.find(".context-menu");
    expect(menu.attributes("style")).toContain("left: 90px");
    expect(menu.attributes("style")).toContain("top: 10px");
    await menu.find(".menu-item.danger").trigger("click");
    await flushPromises();
    const ws2 = p.files().find((f) => f.id === "ws2")!;
    expect(ws2.widgets.find((w) => w.id === "C")?.quickAccess).toBe(false);
    expect(p.fake.emitted).toEqual([{ event: "workspace-updated", payload: undefined }]);
    expect(p.names()).toEqual(["B", "A"]);
    expect(p.heights().at(-1)).toBe(247);
    expect(p.wrapper.find(".context-menu").exists()).toBe(false);
  });

  it("opens the main window, and quits after writing pending preferences", async () => {
    const p = await mountPage({
      files: [
        testWorkspace(
          "ws1",
          ["A", "B"].map((id) => listed(id)),
        ),
      ],
    });
    await p.wrapper.find(".footer .open-btn").trigger("click");
    await flushPromises();
    expect(p.windowOps().at(-1)).toBe("hide");
    expect(p.fake.callsOf("open_main_window")).toHaveLength(1);

    await p.wrapper.find(".settings-btn").trigger("click");
    const items = p.wrapper.findAll(".shortcut-item");
    items[1].element.dispatchEvent(dragEvent("dragstart"));
    items[0].element.getBoundingClientRect = () => ({ top: 0, height: 60 }) as DOMRect;
    items[0].element.dispatchEvent(dragEvent("dragover", { clientY: 5 }));
    items[0].element.dispatchEvent(dragEvent("drop"));
    await p.wrapper.find(".footer .quit-btn").trigger("click");
    await flushPromises();
    expect(p.stored().quickAccessOrder).toEqual(["B", "A"]);
    const last = p.fake.calls.map((call) => call.cmd).slice(-3);
    expect(last).toEqual(["save_preferences", "plugin:window|hide", "quit_app"]);
    expect(p.wrapper.find(".header h3").text()).toBe("Quick Access");
  });
});
