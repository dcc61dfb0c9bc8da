import { describe, expect, it } from "vitest";
import { widgetShifter } from "./widgetShifter";

describe("widget shifter", () => {
  it("shifts the named widgets only and puts every one back at the end", () => {
    const root = document.createElement("div");
    root.innerHTML = ["a", "b", "c"].map((id) => `<div data-widget-id="${id}"></div>`).join("");
    const element = (id: string) => root.querySelector<HTMLElement>(`[data-widget-id="${id}"]`)!;
    const draw = widgetShifter(() => root);

    draw(new Map([["a", { x: 20, y: 0 }]]));
    draw(
      new Map([
        ["a", { x: 40, y: -20 }],
        ["b", { x: 0, y: 12.5 }],
        ["gone", { x: 1, y: 1 }],
      ]),
    );
    expect(element("a").style.transform).toBe("translate(40px, -20px)");
    expect(element("b").style.transform).toBe("translate(0px, 12.5px)");
    expect(element("c").style.transform).toBe("");

    draw(null);
    expect(["a", "b", "c"].map((id) => element(id).style.transform)).toEqual(["", "", ""]);
  });

  it("leaves the style of a member whose shift stays alone, and shifts it again after a reset", () => {
    const root = document.createElement("div");
    root.innerHTML = `<div data-widget-id="a"></div><div data-widget-id="b"></div>`;
    const [a, b] = Array.from(root.querySelectorAll<HTMLElement>("[data-widget-id]"));
    const draw = widgetShifter(() => root);
    draw(
      new Map([
        ["a", { x: 20, y: 0 }],
        ["b", { x: 20, y: 0 }],
      ]),
    );
    // Set by hand: a write of the same shift would put the drawn one back.
    a.style.transform = "none";
    draw(
      new Map([
        ["a", { x: 20, y: 0 }],
        ["b", { x: 40, y: 0 }],
      ]),
    );
    expect([a.style.transform, b.style.transform]).toEqual(["none", "translate(40px, 0px)"]);

    draw(null);
    draw(new Map([["a", { x: 20, y: 0 }]]));
    expect(a.style.transform).toBe("translate(20px, 0px)");
  });
});
