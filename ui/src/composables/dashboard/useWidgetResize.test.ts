import { afterEach, describe, expect, it } from "vitest";
import { loadedStore, testWidget, testWorkspace } from "@/testing/dashboardStore";
import { removeFakeBridge } from "@/testing/fakeBridge";
import { useWidgetResize } from "./useWidgetResize";

describe("widget resize", () => {
  afterEach(() => removeFakeBridge());

  it("saves once at the end while resizing, at once otherwise", async () => {
    const { store, saved } = await loadedStore([testWorkspace("w", [testWidget("a")])]);
    const resize = useWidgetResize(store);
    resize.handleWidgetResizeStart();
    await resize.updateWidgetSize("a", { width: 140, height: 60 });
    await resize.updateWidgetSize("a", { width: 160, height: 80 });
    expect(saved()).toHaveLength(0);
    await resize.clearResizeState();
    expect(saved().map((w) => w.widgets[0].appearance)).toEqual([
      { color: "white", backgroundColor: "black", width: 160, height: 80 },
    ]);
    await resize.clearResizeState();
    expect(saved()).toHaveLength(1);
    await resize.updateWidgetSize("a", { width: 40, height: 30 });
    expect(saved()).toHaveLength(2);
  });
});
