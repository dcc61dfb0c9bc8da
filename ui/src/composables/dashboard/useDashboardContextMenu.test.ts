import { describe, expect, it, vi } from "vitest";
import { ref } from "vue";
import { useDashboardContextMenu, type WidgetMenuActions } from "./useDashboardContextMenu";

function setUp(edit = true, held = false) {
  const calls: string[] = [];
  const widgetActions = Object.fromEntries(
    [
      "edit",
      "copy",
      "duplicate",
      "execute",
      "bringToFront",
      "bringForward",
      "sendBackward",
      "sendToBack",
      "remove",
    ].map((name) => [name, (id: string) => calls.push(`${name}:${id}`)]),
  ) as unknown as WidgetMenuActions;
  const canvasActions = { paste: () => calls.push("paste"), addWidget: () => calls.push("add") };
  const clipboard = ref(held);
  const menu = useDashboardContextMenu(
    ref(edit),
    widgetActions,
    canvasActions,
    () => clipboard.value,
  );
  return { menu, calls, clipboard };
}

function rightClick(x: number, y: number) {
  const event = new MouseEvent("contextmenu", {
    clientX: x,
    clientY: y,
    cancelable: true,
    bubbles: true,
  });
  const stop = vi.spyOn(event, "stopPropagation");
  return { event, stop };
}

describe("dashboard context menus", () => {
  it("lists the widget menu in order and acts on the menu's widget, closing the menu", () => {
    const { menu, calls } = setUp();
    const { event, stop } = rightClick(30, 40);
    menu.showContextMenu(event, "w1");
    expect(event.defaultPrevented).toBe(true);
    expect(stop).toHaveBeenCalled();
    expect(menu.contextMenu).toEqual({ show: true, x: 30, y: 40, widgetId: "w1" });
    const items = menu.widgetContextMenuItems.value;
    expect(items.map((i) => (i.separator ? "—" : i.label))).toEqual([
      "Edit",
      "Copy",
      "Duplicate",
      "Execute",
      "—",
      "Bring to Front",
      "Bring Forward",
      "Send Backward",
      "Send to Back",
      "—",
      "Delete",
    ]);
    expect(items.filter((i) => i.danger).map((i) => i.label)).toEqual(["Delete"]);
    items[5].action!();
    expect(calls).toEqual(["bringToFront:w1"]);
    expect(menu.contextMenu).toMatchObject({ show: false, widgetId: null });
    expect(menu.lastContextMenuPosition.value).toBeNull();
  });

  it("remembers the canvas menu's point after the menu closes; Paste is greyed until a widget is held", () => {
    const { menu, calls, clipboard } = setUp();
    menu.showDashboardContextMenu(rightClick(300, 200).event);
    expect(menu.contextMenu).toEqual({ show: true, x: 300, y: 200, widgetId: null });
    menu.showDashboardContextMenu(rightClick(310, 220).event);
    expect(menu.contextMenu).toMatchObject({ show: true, x: 310, y: 220 });
    expect(menu.dashboardContextMenuItems.value.map((i) => [i.label, Boolean(i.disabled)])).toEqual(
      [
        ["Paste", true],
        ["", false],
        ["Add Widget", false],
      ],
    );
    clipboard.value = true;
    expect(menu.dashboardContextMenuItems.value[0].disabled).toBe(false);
    menu.closeContextMenu();
    expect(menu.lastContextMenuPosition.value).toEqual({ x: 310, y: 220 });
    menu.dashboardContextMenuItems.value[2].action!();
    expect(calls).toEqual(["add"]);
  });

  it("leaves right-clicks on the canvas alone in run mode", () => {
    const { menu } = setUp(false);
    const { event } = rightClick(1, 1);
    menu.showDashboardContextMenu(event);
    expect(event.defaultPrevented).toBe(false);
    expect(menu.contextMenu.show).toBe(false);
    expect(menu.lastContextMenuPosition.value).toBeNull();
  });
});
