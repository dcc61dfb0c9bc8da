import { afterEach, describe, expect, it } from "vitest";
import { loadedStore, testWorkspace } from "@/testing/dashboardStore";
import { removeFakeBridge } from "@/testing/fakeBridge";
import { dropSide, reorderPlaces, type DropSide } from "./tabReorder";

describe("tab reorder with hidden tabs", () => {
  afterEach(() => removeFakeBridge());

  it.each([
    { drag: "D", target: "B", side: "before", order: ["A", "D", "B", "C"] },
    { drag: "B", target: "D", side: "after", order: ["A", "C", "D", "B"] },
    { drag: "B", target: "C", side: "after", order: ["A", "C", "B", "D"] },
    { drag: "C", target: "B", side: "after", order: ["A", "B", "C", "D"] },
    { drag: "B", target: "B", side: "before", order: ["A", "B", "C", "D"] },
    { drag: "D", target: "B", side: "after", order: ["A", "B", "D", "C"] },
  ] as { drag: string; target: string; side: DropSide; order: string[] }[])(
    "$drag dropped $side $target gives $order",
    async ({ drag, target, side, order }) => {
      const files = ["D", "C", "B", "A"].map((id) => testWorkspace(id));
      const { store, preferences } = await loadedStore(files);
      preferences.preferences.value.workspacesOrder = ["A", "B", "C", "D"];
      preferences.preferences.value.workspacesHidden = ["A"];
      await store.loadWorkspaces();
      const places = reorderPlaces(store.workspaces.value, drag, target, side);
      if (places) store.reorderWorkspaces(places.from, places.to);
      expect(store.workspaces.value.map((w) => w.id)).toEqual(order);
      if (places) expect(preferences.preferences.value.workspacesOrder).toEqual(order);
      expect(store.workspaces.value[0].hidden).toBe(true);
    },
  );

  it.each([
    [149, "before"],
    [150, "after"],
    [199, "after"],
  ])("pointer at x %d on a tab from 100 to 200 drops %s", (x, side) => {
    expect(dropSide(x, { left: 100, width: 100 })).toBe(side);
  });
});
