import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { nextTick } from "vue";
import { testWidget, testWorkspace } from "@/testing/dashboardStore";
import { dragEvent, keyEvent } from "@/testing/events";
import { removeFakeBridge } from "@/testing/fakeBridge";
import type { PageTemplate } from "@/stores/factories";
import type { Widget } from "@/types/records";
import { canvasHarness } from "@/testing/canvasHarness";
import type { MonitoringScheduler, WidgetExecution } from "./services";

const template = (over: Partial<PageTemplate> = {}): PageTemplate => ({
  id: "t1",
  slug: "ping",
  name: "Ping",
  appearance: { color: "white", backgroundColor: "teal" },
  action: { type: "none" },
  createdAt: new Date(0),
  updatedAt: new Date(0),
  ...over,
});

const fresh = (id: string): Widget =>
  testWidget(id, { appearance: { color: "a", backgroundColor: "b" } });

type Controller = Awaited<ReturnType<typeof canvasHarness>>["controller"];

function rightClick(x: number, y: number): MouseEvent {
  return new MouseEvent("contextmenu", { clientX: x, clientY: y, cancelable: true, bubbles: true });
}

describe("dashboard canvas", () => {
  beforeEach(() => vi.spyOn(console, "error").mockImplementation(() => {}));
  afterEach(() => {
    removeFakeBridge();
    document.body.innerHTML = "";
    vi.restoreAllMocks();
  });

  it("places editor widgets at the last canvas right-click once, then in the visible centre", async () => {
    const { controller, widgets, descriptions } = await canvasHarness(
      [testWorkspace("a", [testWidget("old")])],
      {
        edit: true,
      },
    );
    controller.menu.showDashboardContextMenu(rightClick(215, 147));
    controller.menu.closeContextMenu();
    await controller.creation.saveFromEditor(fresh("n1"));
    await controller.creation.saveFromEditor(fresh("n2"));
    expect(widgets().map((w) => [w.id, w.position])).toEqual([
      ["old", { x: 0, y: 0 }],
      ["n1", { x: 220, y: 100 }],
      ["n2", { x: 440, y: 240 }],
    ]);
    expect(controller.selectedWidgetId.value).toBe("n2");
    expect(descriptions()).toEqual(["Add widget", "Add widget"]);
    await controller.history.performUndo();
    expect(widgets().map((w) => w.id)).toEqual(["old", "n1"]);
  });

  it.each([
    ["the editor", (c: Controller) => c.creation.saveFromEditor(fresh("n"))],
    ["a picked template", (c: Controller) => c.creation.addFromTemplate(template())],
  ])("leaves only the widget made from %s selected", async (_, create) => {
    const { controller, widgets } = await canvasHarness(
      [testWorkspace("a", [testWidget("a"), testWidget("b")])],
      { edit: true },
    );
    controller.selectWidget("a", new MouseEvent("mousedown"));
    controller.selectWidget("b", new MouseEvent("mousedown", { ctrlKey: true }));
    await create(controller);
    const made = widgets()[2].id;
    expect(controller.selectedWidgetId.value).toBe(made);
    expect(widgets().map((w) => w.selected ?? false)).toEqual([false, false, false]);
  });

  it("saves an existing widget from the editor in place, without an undo entry", async () => {
    const { controller, widgets, descriptions } = await canvasHarness(
      [testWorkspace("a", [testWidget("w")])],
      {
        edit: true,
      },
    );
    await controller.creation.saveFromEditor({ ...widgets()[0], name: "Renamed" });
    expect(widgets().map((w) => w.name)).toEqual(["Renamed"]);
    expect(descriptions()).toEqual([]);
  });

  it("alerts with the failed step when a new widget cannot be saved", async () => {
    const { controller, fake, showAlert } = await canvasHarness([testWorkspace("a")], {
      edit: true,
    });
    fake.on("save_workspace", () => {
      throw "Failed to write workspace file: Permission denied (os error 13)";
    });
    await controller.creation.saveFromEditor(fresh("n"));
    expect(showAlert).toHaveBeenCalledWith(
      "Failed to save widget: Failed to write workspace file: Permission denied (os error 13)",
    );
  });

  it("adds a picked template unsnapped in the centre, says so and closes the panel", async () => {
    const { controller, widgets, notify, descriptions } = await canvasHarness(
      [testWorkspace("a")],
      { edit: true },
    );
    controller.panels.templates = true;
    await controller.creation.addFromTemplate(template());
    expect(widgets()[0]).toMatchObject({ name: "Ping", position: { x: 440, y: 240 }, zIndex: 1 });
    expect(notify).toHaveBeenCalledWith({
      type: "success",
      title: "Widget Created",
      message: '"Ping" created from template',
      duration: 2000,
    });
    expect(controller.panels.templates).toBe(false);
    expect(descriptions()).toEqual(["Add widget from template"]);
  });

  it("accepts a template dragged from the panel and drops it at the snapped point", async () => {
    const { controller, widgets, descriptions } = await canvasHarness(
      [testWorkspace("a", [], { zoom: 2 })],
      {
        edit: true,
        scroll: { left: 100, top: 0 },
      },
    );
    const foreign = dragEvent("dragover", { types: ["text/plain"] });
    controller.creation.onDragOver(foreign);
    expect(foreign.defaultPrevented).toBe(false);

    const json = dragEvent("dragover", { types: ["application/json"] });
    controller.creation.onDragOver(json);
    expect(json.defaultPrevented).toBe(true);
    expect(json.dataTransfer!.dropEffect).toBe("copy");
    await controller.creation.onDrop(dragEvent("drop", { clientX: 300, clientY: 140 }));
    expect(widgets()).toHaveLength(0);

    controller.creation.onTemplateDragStart(template());
    controller.panels.templates = true;
    controller.creation.onDragOver(dragEvent("dragover"));
    expect(controller.panels.templates).toBe(false);
    await controller.creation.onDrop(dragEvent("drop", { clientX: 300, clientY: 140 }));
    expect(widgets().map((w) => w.position)).toEqual([{ x: 200, y: 60 }]);
    expect(descriptions()).toEqual(["Add widget from template"]);
    expect(controller.creation.draggedTemplate.value).toBeNull();
  });

  it("opens the editor on a template, or a new one, closing the template panel; saves templates with a notice", async () => {
    const { controller, saveTemplate, notify } = await canvasHarness([testWorkspace("a")], {
      edit: true,
    });
    controller.panels.templates = true;
    controller.onCreateTemplate();
    expect(controller.panels.templates).toBe(false);
    const draft = controller.editor.editor.template!;
    expect(controller.editor.editor).toMatchObject({ open: true, widget: null, mode: "template" });
    expect(draft).toMatchObject({
      name: "New Template",
      slug: "",
      description: "",
      action: { type: "none" },
      isBuiltIn: false,
      appearance: {
        color: "var(--text-primary)",
        backgroundColor: "var(--bg-primary)",
        borderColor: "var(--border-color)",
        borderWidth: 1,
        borderRadius: 8,
        icon: "",
        fontSize: 14,
        width: 120,
        height: 36,
      },
    });
    controller.panels.templates = true;
    controller.onEditTemplate(template());
    expect(controller.editor.editor.template?.id).toBe("t1");
    expect(controller.panels.templates).toBe(false);

    await controller.editor.saveTemplate(template({ name: "" }));
    expect(saveTemplate).toHaveBeenCalled();
    expect(notify).toHaveBeenLastCalledWith({
      type: "success",
      title: "Template Saved",
      message: 'Template "ping" has been updated',
      duration: 2000,
    });
    saveTemplate.mockRejectedValueOnce("Failed to write template file: denied");
    await controller.editor.saveTemplate(template());
    expect(notify).toHaveBeenLastCalledWith({
      type: "error",
      title: "Save Failed",
      message: "Failed to write template file: denied",
      duration: 3000,
    });
    controller.editor.closeEditor();
    expect(controller.editor.editor).toEqual({
      open: false,
      widget: null,
      template: null,
      mode: "widget",
    });
  });

  it("N in run mode switches to edit mode silently and opens the editor, which then holds the keys", async () => {
    const { controller, store, notify, widgets } = await canvasHarness([
      testWorkspace("a", [testWidget("w")]),
    ]);
    expect(store.configMode.value).toBe(false);
    controller.handleKeydown(keyEvent("n"));
    expect(store.configMode.value).toBe(true);
    expect(controller.editor.editor).toMatchObject({ open: true, widget: null, mode: "widget" });
    expect(notify).not.toHaveBeenCalled();
    controller.selectedWidgetId.value = "w";
    for (const key of ["Delete", "0", "n"]) controller.handleKeydown(keyEvent(key));
    controller.handleKeydown(keyEvent("z", { ctrlKey: true }));
    await nextTick();
    expect(widgets()).toHaveLength(1);
    controller.editor.closeEditor();
    controller.handleKeydown(keyEvent("Delete"));
    await vi.waitFor(() => expect(widgets()).toHaveLength(0));
  });

  it("switching to run mode clears the selection and says which mode is on", async () => {
    const { controller, widgets, notify } = await canvasHarness(
      [testWorkspace("a", [testWidget("w")])],
      {
        edit: true,
      },
    );
    controller.selectWidget("w", new MouseEvent("mousedown"));
    expect(controller.selectedWidgetId.value).toBe("w");
    controller.operations.toggleConfigMode();
    expect(controller.selectedWidgetId.value).toBeNull();
    expect(widgets()[0].selected).toBe(false);
    expect(notify).toHaveBeenLastCalledWith({
      type: "info",
      title: "Run Mode",
      message: "Widgets are locked - click to execute",
      duration: 3000,
    });
    controller.operations.toggleConfigMode();
    expect(notify).toHaveBeenLastCalledWith(expect.objectContaining({ title: "Edit Mode" }));
  });

  it("deletes a scheduled widget: its schedule stops, undo brings it back switched off", async () => {
    const running = new Set(["m"]);
    const scheduler: MonitoringScheduler = {
      startMonitoring: vi.fn(),
      stopMonitoring: vi.fn((id: string) => void running.delete(id)),
      toggleMonitoring: vi.fn(),
      isMonitoring: (id) => running.has(id),
      cleanupAllMonitoring: vi.fn(),
    };
    const monitored = testWidget("m", {
      action: { type: "monitor", url: "http://127.0.0.1:1/", method: "GET", interval: 5 },
      monitoringEnabled: true,
    });
    const { controller, widgets, descriptions } = await canvasHarness(
      [testWorkspace("a", [monitored])],
      {
        edit: true,
        services: { monitoring: scheduler },
      },
    );
    controller.selectedWidgetId.value = "m";
    await controller.operations.deleteWidget("m");
    expect(scheduler.stopMonitoring).toHaveBeenCalledWith("m");
    expect(widgets()).toHaveLength(0);
    expect(controller.selectedWidgetId.value).toBeNull();
    expect(descriptions()).toEqual(["Delete widget"]);
    await controller.history.performUndo();
    expect(widgets()).toMatchObject([{ id: "m", monitoringEnabled: false }]);
    await controller.history.performRedo();
    expect(widgets()).toHaveLength(0);
  });

  it("copies with Ctrl+C and pastes with Ctrl+V as an undoable addition", async () => {
    const { controller, widgets, descriptions } = await canvasHarness(
      [testWorkspace("a", [testWidget("w", { position: { x: 40, y: 60 } })])],
      { edit: true },
    );
    controller.handleKeydown(keyEvent("v", { ctrlKey: true }));
    controller.selectedWidgetId.value = "w";
    controller.handleKeydown(keyEvent("c", { ctrlKey: true }));
    controller.handleKeydown(keyEvent("v", { ctrlKey: true }));
    await vi.waitFor(() => expect(descriptions()).toEqual(["Paste widget"]));
    expect(widgets()[1].position).toEqual({ x: 60, y: 80 });
    await controller.history.performUndo();
    expect(widgets().map((w) => w.id)).toEqual(["w"]);
  });

  it("pastes at the canvas menu's point in canvas units, snapped", async () => {
    const { controller, widgets } = await canvasHarness(
      [testWorkspace("a", [testWidget("w")], { zoom: 2 })],
      {
        edit: true,
      },
    );
    controller.clipboard.copyWidget("w");
    controller.menu.showDashboardContextMenu(rightClick(205, 85));
    const paste = controller.menu.dashboardContextMenuItems.value[0];
    expect(paste.disabled).toBe(false);
    paste.action!();
    await vi.waitFor(() => expect(widgets()).toHaveLength(2));
    expect(widgets()[1].position).toEqual({ x: 100, y: 20 });
  });

  it("records a group drag as one move and a 3-unit nudge on grid 20 as nothing", async () => {
    const { controller, widgets, descriptions } = await canvasHarness(
      [testWorkspace("a", [testWidget("a"), testWidget("b", { position: { x: 200, y: 0 } })])],
      { edit: true },
    );
    for (const w of widgets()) w.selected = true;
    controller.operations.onDragStart("a");
    await controller.groupDrag.updateWidgetPosition("a", { x: 0, y: 0 });
    controller.groupDrag.handleDragSelected("a", { deltaX: 3, deltaY: 0 });
    await controller.operations.onDragEnd();
    expect(descriptions()).toEqual([]);

    vi.spyOn(Date, "now").mockReturnValue(Date.now() + 60_000); // past the group-update interval
    controller.operations.onDragStart("a");
    controller.groupDrag.handleDragSelected("a", { deltaX: 41, deltaY: 0 });
    await controller.groupDrag.updateWidgetPosition("a", { x: 40, y: 0 });
    await controller.operations.onDragEnd();
    expect(widgets().map((w) => w.position.x)).toEqual([40, 240]);
    expect(descriptions()).toEqual(["Move 2 widgets"]);
    await controller.history.performUndo();
    expect(widgets().map((w) => w.position.x)).toEqual([0, 200]);
  });

  it("records a resize only when a size changed", async () => {
    const { controller, widgets, descriptions } = await canvasHarness(
      [testWorkspace("a", [testWidget("w")])],
      {
        edit: true,
      },
    );
    controller.operations.onResizeStart();
    await controller.resize.updateWidgetSize("w", { width: 100, height: 50 });
    await controller.operations.onResizeEnd();
    controller.operations.onResizeStart();
    await controller.resize.updateWidgetSize("w", { width: 40, height: 30 });
    await controller.operations.onResizeEnd();
    expect(descriptions()).toEqual(["Resize widget"]);
    await controller.history.performUndo();
    expect(widgets()[0].appearance).toMatchObject({ width: 100, height: 50 });
  });

  it("brings the top widget one higher from its menu, and undo lowers it again", async () => {
    const { controller, widgets, descriptions } = await canvasHarness(
      [testWorkspace("a", [testWidget("a", { zIndex: 100 }), testWidget("b", { zIndex: 120 })])],
      { edit: true },
    );
    controller.menu.showContextMenu(rightClick(5, 5), "b");
    controller.menu.widgetContextMenuItems.value.find((i) => i.label === "Bring to Front")!
      .action!();
    await vi.waitFor(() => expect(descriptions()).toEqual(["Bring to front"]));
    expect(widgets()[1].zIndex).toBe(121);
    await controller.history.performUndo();
    expect(widgets()[1].zIndex).toBe(120);
  });

  it("selects with a rubber band in content pixels and clears the current widget on a canvas click", async () => {
    const { controller, widgets, canvas } = await canvasHarness(
      [
        testWorkspace("a", [testWidget("a"), testWidget("b", { position: { x: 400, y: 300 } })], {
          zoom: 0.5,
        }),
      ],
      { edit: true },
    );
    controller.selectedWidgetId.value = "a";
    const down = new MouseEvent("mousedown", {
      clientX: 190,
      clientY: 180,
      button: 0,
      cancelable: true,
    });
    canvas.addEventListener("mousedown", controller.onCanvasMouseDown, { once: true });
    canvas.dispatchEvent(down);
    expect(down.defaultPrevented).toBe(true);
    controller.onDocumentMouseMove(new MouseEvent("mousemove", { clientX: 260, clientY: 230 }));
    expect(widgets().map((w) => w.selected)).toEqual([false, true]);
    controller.onDocumentMouseUp();
    expect(controller.band.selectionRect.value).toBeNull();
    canvas.addEventListener("click", controller.onCanvasClick, { once: true });
    canvas.dispatchEvent(new MouseEvent("click"));
    expect(controller.selectedWidgetId.value).toBeNull();
    expect(widgets().map((w) => w.selected)).toEqual([false, true]);
  });

  it("runs a widget through the execution with this canvas's monitoring switch", async () => {
    const scheduler: MonitoringScheduler = {
      startMonitoring: vi.fn(),
      stopMonitoring: vi.fn(),
      toggleMonitoring: vi.fn(),
      isMonitoring: () => false,
      cleanupAllMonitoring: vi.fn(),
    };
    const execution: WidgetExecution = {
      executeWidget: vi.fn(async () => {}),
      executeWidgetInTerminal: vi.fn(async () => {}),
    };
    const { controller } = await canvasHarness([testWorkspace("a", [testWidget("w")])], {
      services: { monitoring: scheduler, execution },
    });
    await controller.operations.executeWidget("w");
    expect(execution.executeWidget).toHaveBeenCalledWith("w", scheduler.toggleMonitoring);
  });

  it("changes the font size from the widget without an undo entry", async () => {
    const { controller, lastSavedWidget, descriptions } = await canvasHarness(
      [testWorkspace("a", [testWidget("w")])],
      {
        edit: true,
      },
    );
    await controller.updateAppearance("w", { fontSize: 15 });
    expect(lastSavedWidget("w")!.appearance.fontSize).toBe(15);
    expect(descriptions()).toEqual([]);
  });

  it("sets the loaded flag one tick after the first load has ended", async () => {
    const { store, controller } = await canvasHarness([testWorkspace("a")], { load: false });
    await nextTick();
    expect(controller.loaded.value).toBe(false);
    const load = store.loadWorkspaces();
    expect(store.isLoading.value).toBe(true);
    await load;
    expect(controller.loaded.value).toBe(false);
    await nextTick();
    await nextTick();
    expect(controller.loaded.value).toBe(true);
  });
});
