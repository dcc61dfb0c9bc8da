import { describe, expect, it } from "vitest";
import { ref } from "vue";
import type { Widget, WidgetAction } from "@/types/records";
import { getActionDescription, useQuickAccessList, workspaceHolding } from "./quickAccessList";

const command: WidgetAction = { type: "command", shell: "sh", command: "make" };

function widget(id: string, quickAccess: boolean | null, action: WidgetAction | null = command) {
  return {
    id,
    name: id,
    quickAccess,
    action,
    appearance: { color: "#fff", backgroundColor: "#000" },
    position: { x: 0, y: 0 },
  } satisfies Widget;
}

describe("the quick-access list", () => {
  const workspaces = ref([
    {
      id: "ws1",
      name: "One",
      widgets: [
        widget("A", true),
        widget("off", false),
        widget("unset", null),
        widget("none", true, { type: "none" }),
        widget("noAction", true, null),
        widget("B", true),
      ],
    },
    { id: "ws2", name: "Two", widgets: [widget("C", true)] },
  ]);
  const order = ref<string[] | null>([]);
  const { quickAccessWidgets } = useQuickAccessList(workspaces, order);
  const ids = () => quickAccessWidgets.value.map((w) => w.id);

  it.each([
    { order: [], listed: ["A", "B", "C"] },
    { order: null, listed: ["A", "B", "C"] },
    { order: ["C", "A"], listed: ["C", "A", "B"] },
    { order: ["gone", "B", "off", "B"], listed: ["B", "A", "C"] },
    { order: ["C", "B", "A"], listed: ["C", "B", "A"] },
  ])("lists marked widgets with an action, ordered by $order", (c) => {
    order.value = c.order;
    expect(ids()).toEqual(c.listed);
  });

  it("follows the workspaces as they change", () => {
    order.value = [];
    workspaces.value[1].widgets.push(widget("D", true));
    workspaces.value[0].widgets[0].quickAccess = false;
    expect(ids()).toEqual(["B", "C", "D"]);
    expect(workspaceHolding(workspaces.value, "D")?.id).toBe("ws2");
    expect(workspaceHolding(workspaces.value, "B")?.id).toBe("ws1");
    expect(workspaceHolding(workspaces.value, "nowhere")).toBeNull();
  });
});

describe("action descriptions", () => {
  it.each<[WidgetAction | null, string]>([
    [command, "Command: make"],
    [
      { type: "monitor", url: "https://a.test/health", method: "GET" },
      "Monitor: https://a.test/health",
    ],
    [{ type: "file", path: "/tmp/notes.txt" }, "File: /tmp/notes.txt"],
    [{ type: "browser", url: "https://b.test/?q=$PARAM" }, "Browser: https://b.test/?q=$PARAM"],
    [{ type: "none" }, "No action"],
    [null, "No action"],
  ])("%o reads %s", (action, text) => {
    expect(getActionDescription(action)).toBe(text);
  });
});
