// A canvas controller over a real store and the fake bridge, on a canvas element 1000 × 600 at
// the window's (0, 40), for the canvas's tests.
import { ref } from "vue";
import { vi } from "vitest";
import { boxedElement } from "./events";
import { loadedStore } from "./dashboardStore";
import type { Workspace } from "@/types/records";
import type { DashboardServices } from "@/composables/dashboard/services";
import { useCanvasController } from "@/composables/dashboard/useCanvasController";
import { createUndoRedo } from "@/composables/dashboard/useUndoRedo";

export async function canvasHarness(
  files: Workspace[],
  options: {
    services?: DashboardServices;
    edit?: boolean;
    scroll?: { left: number; top: number };
    load?: boolean;
  } = {},
) {
  const loaded = await loadedStore(files, undefined, options.load ?? true);
  if (options.edit !== undefined) loaded.store.configMode.value = options.edit;
  const canvas = boxedElement({ left: 0, top: 40, width: 1000, height: 600 }, options.scroll);
  document.body.appendChild(canvas);
  const notify = vi.fn();
  const showAlert = vi.fn(async () => {});
  const saveTemplate = vi.fn(async () => {});
  const undo = createUndoRedo();
  const controller = useCanvasController({
    store: loaded.store,
    templates: { saveTemplate },
    preferences: loaded.preferences,
    canvasElement: ref(canvas),
    showAlert,
    notify,
    services: options.services,
    history: undo,
  });
  const widgets = () => loaded.store.activeWorkspace.value?.widgets ?? [];
  const descriptions = () => undo.historyStack.value.map((e) => e.description);
  return {
    ...loaded,
    canvas,
    notify,
    showAlert,
    saveTemplate,
    controller,
    widgets,
    descriptions,
    undo,
  };
}
