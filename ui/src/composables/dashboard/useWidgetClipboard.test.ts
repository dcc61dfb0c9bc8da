import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ref } from "vue";
import { loadedStore, testWidget, testWorkspace } from "@/testing/dashboardStore";
import { removeFakeBridge } from "@/testing/fakeBridge";
import type { DashboardLayout } from "@/types/records";
import { useWidgetClipboard } from "./useWidgetClipboard";

async function setUp(layout: Partial<DashboardLayout> = {}) {
  const source = testWidget("src", {
    name: "Build",
    position: { x: 40, y: 60 },
    quickAccess: true,
    monitoringEnabled: true,
    templateId: "t1",
    selected: true,
  });
  const other = testWidget("other", { selected: true, zIndex: 130 });
  const loaded = await loadedStore([testWorkspace("a", [source, other], layout)]);
  loaded.store.configMode.value = true;
  const selectedWidgetId = ref<string | null>(null);
  const notify = vi.fn();
  const clipboard = useWidgetClipboard({ store: loaded.store, selectedWidgetId, notify });
  return { ...loaded, clipboard, selectedWidgetId, notify };
}

describe("widget clipboard", () => {
  beforeEach(() => vi.spyOn(console, "error").mockImplementation(() => {}));
  afterEach(() => {
    removeFakeBridge();
    vi.restoreAllMocks();
  });

  it.each([
    {
      name: "paste: held position plus the grid size, not snapped",
      layout: { gridSize: 25 },
      act: "paste",
      at: { x: 65, y: 85 },
    },
    {
      name: "paste without a grid size: plus 20",
      layout: { gridSize: null },
      act: "paste",
      at: { x: 60, y: 80 },
    },
    {
      name: "paste at a point, snapped",
      layout: { gridSize: 20 },
      act: "pasteAt",
      at: { x: 120, y: 40 },
    },
    {
      name: "paste at a point, snapping off",
      layout: { snapToGrid: false },
      act: "pasteAt",
      at: { x: 111, y: 33 },
    },
    {
      name: "duplicate: plus 20 whatever the grid",
      layout: { gridSize: 50, zoom: 2 },
      act: "duplicate",
      at: { x: 60, y: 80 },
    },
  ] as const)("$name", async ({ layout, act, at }) => {
    const { clipboard, store, selectedWidgetId, notify } = await setUp(layout);
    clipboard.copyWidget("src");
    const copy =
      act === "paste"
        ? await clipboard.pasteWidget()
        : act === "pasteAt"
          ? await clipboard.pasteWidgetAtPosition(111, 33)
          : await clipboard.duplicateWidget("src");
    const widgets = store.activeWorkspace.value!.widgets;
    expect(widgets).toHaveLength(3);
    expect(widgets[2]).toMatchObject({
      id: copy!.id,
      name: "Build (Copy)",
      position: at,
      quickAccess: false,
      monitoringEnabled: true,
      templateId: "t1",
      zIndex: 131,
    });
    expect(copy!.id).not.toBe("src");
    expect(widgets.map((w) => w.selected)).toEqual([false, false, false]);
    expect(selectedWidgetId.value).toBe(copy!.id);
    const titles = notify.mock.calls.map(([n]) => n.title);
    expect(titles).toEqual(
      act === "duplicate" ? ["Widget Copied"] : ["Widget Copied", "Widget Pasted"],
    );
  });

  it("copies what the widget was: pasting twice after it was deleted gives two copies in one place", async () => {
    const { clipboard, store, notify } = await setUp();
    clipboard.copyWidget("src");
    expect(notify).toHaveBeenLastCalledWith({
      type: "info",
      title: "Widget Copied",
      message: '"Build" copied to clipboard',
      duration: 2000,
    });
    await store.deleteWidget("src");
    await clipboard.pasteWidget();
    await clipboard.pasteWidget();
    const copies = store.activeWorkspace.value!.widgets.slice(1);
    expect(copies.map((w) => w.position)).toEqual([
      { x: 60, y: 80 },
      { x: 60, y: 80 },
    ]);
    expect(new Set(copies.map((w) => w.id)).size).toBe(2);
    expect(notify).toHaveBeenLastCalledWith({
      type: "success",
      title: "Widget Pasted",
      message: '"Build (Copy)" created',
      duration: 2000,
    });
  });

  it.each([
    { name: "run mode", edit: false, copied: true },
    { name: "nothing held", edit: true, copied: false },
  ])("creates nothing in $name", async ({ edit, copied }) => {
    const { clipboard, store } = await setUp();
    store.configMode.value = edit;
    if (copied) clipboard.copyWidget("src");
    expect(await clipboard.pasteWidget()).toBeNull();
    expect(await clipboard.pasteWidgetAtPosition(0, 0)).toBeNull();
    if (!edit) expect(await clipboard.duplicateWidget("src")).toBeNull();
    expect(store.activeWorkspace.value!.widgets).toHaveLength(2);
  });

  it("reports a failed paste and passes it on", async () => {
    const { clipboard, fake, notify } = await setUp();
    clipboard.copyWidget("src");
    fake.on("save_workspace", () => {
      throw "Failed to write workspace file: No space left on device (os error 28)";
    });
    await expect(clipboard.pasteWidget()).rejects.toThrow("No space left");
    expect(notify).toHaveBeenLastCalledWith({
      type: "error",
      title: "Paste Failed",
      message: "Failed to write workspace file: No space left on device (os error 28)",
      duration: 3000,
    });
    expect(console.error).toHaveBeenCalledWith("Failed to create widget copy:", expect.anything());
  });
});
