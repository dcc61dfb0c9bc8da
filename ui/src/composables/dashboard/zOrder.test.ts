import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { loadedStore, testWidget, testWorkspace } from "@/testing/dashboardStore";
import { removeFakeBridge } from "@/testing/fakeBridge";
import { useZOrder, type ZOrder } from "./zOrder";

type Op = keyof ZOrder;

async function run(stacks: (number | null)[], steps: [Op, string][]) {
  const widgets = stacks.map((z, i) => testWidget(`w${i}`, { zIndex: z }));
  const loaded = await loadedStore([testWorkspace("a", widgets)]);
  const zOrder = useZOrder(loaded.store);
  for (const [op, id] of steps) await zOrder[op](id);
  const now = loaded.store.activeWorkspace.value!.widgets.map((w) => w.zIndex);
  return { now, loaded };
}

describe("stacking order", () => {
  beforeEach(() => vi.spyOn(console, "error").mockImplementation(() => {}));
  afterEach(() => {
    removeFakeBridge();
    vi.restoreAllMocks();
  });

  it.each([
    {
      name: "front from a shared 100, twice",
      stacks: [100, 100, 100],
      steps: [
        ["bringToFront", "w0"],
        ["bringToFront", "w0"],
      ],
      result: [102, 100, 100],
    },
    {
      name: "front of the top one still goes higher",
      stacks: [100, 150],
      steps: [["bringToFront", "w1"]],
      result: [100, 151],
    },
    {
      name: "front above low values is at least 101",
      stacks: [3, 5],
      steps: [["bringToFront", "w0"]],
      result: [101, 5],
    },
    {
      name: "back from a shared 100",
      stacks: [100, 100, 100],
      steps: [["sendToBack", "w1"]],
      result: [100, 99, 100],
    },
    {
      name: "back when one is at 1 shares 1",
      stacks: [1, 50],
      steps: [["sendToBack", "w1"]],
      result: [1, 1],
    },
    {
      name: "back with everything high stays at 99",
      stacks: [300, 400],
      steps: [["sendToBack", "w1"]],
      result: [300, 99],
    },
    {
      name: "forward swaps with the nearest higher, first in list order",
      stacks: [10, 30, 20, 20],
      steps: [["bringForward", "w0"]],
      result: [20, 30, 10, 20],
    },
    {
      name: "forward on the top one changes nothing",
      stacks: [10, 30],
      steps: [["bringForward", "w1"]],
      result: [10, 30],
    },
    {
      name: "equal values are not reordered by a step",
      stacks: [100, 100],
      steps: [
        ["bringForward", "w0"],
        ["sendBackward", "w0"],
      ],
      result: [100, 100],
    },
    {
      name: "backward swaps with the nearest lower",
      stacks: [5, 30, 20, 7],
      steps: [["sendBackward", "w1"]],
      result: [5, 20, 30, 7],
    },
    {
      name: "backward on the bottom one changes nothing",
      stacks: [5, 30],
      steps: [["sendBackward", "w0"]],
      result: [5, 30],
    },
  ] as { name: string; stacks: number[]; steps: [Op, string][]; result: number[] }[])(
    "$name",
    async ({ stacks, steps, result }) => {
      const { now } = await run(stacks, steps);
      expect(now).toEqual(result);
    },
  );

  it("saves a swap twice, the file never showing two widgets at one value", async () => {
    const { loaded } = await run([10, 20], [["bringForward", "w0"]]);
    const saves = loaded.saved().map((w) => w.widgets.map((x) => x.zIndex));
    expect(saves).toEqual([
      [20, 10],
      [20, 10],
    ]);
  });

  it("keeps the new value in memory when the save fails", async () => {
    const widgets = [testWidget("w0", { zIndex: 100 })];
    const loaded = await loadedStore([testWorkspace("a", widgets)]);
    loaded.fake.on("save_workspace", () => {
      throw "read-only";
    });
    await useZOrder(loaded.store).bringToFront("w0");
    expect(loaded.store.activeWorkspace.value!.widgets[0].zIndex).toBe(101);
    expect(console.error).toHaveBeenCalledWith(
      "Failed to update widget z-index:",
      expect.anything(),
    );
  });
});
