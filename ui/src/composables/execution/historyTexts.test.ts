import { describe, expect, it } from "vitest";
import { foldText, relativeTime } from "./historyTexts";

describe("relativeTime", () => {
  const now = Date.parse("2026-05-20T12:00:00.000Z");
  const ago = (ms: number) => relativeTime(new Date(now - ms), now);
  const s = 1000;
  const m = 60 * s;
  const h = 60 * m;
  const d = 24 * h;

  it.each([
    [0, "0s ago"],
    [999, "0s ago"],
    [59 * s + 999, "59s ago"],
    [60 * s, "1m ago"],
    [90 * s, "1m ago"],
    [59 * m + 59 * s, "59m ago"],
    [h, "1h ago"],
    [23 * h + 59 * m, "23h ago"],
    [d, "1d ago"],
    [6 * d + 23 * h, "6d ago"],
    [-5 * s, "0s ago"],
  ])("%i ms ago reads %j", (ms, text) => {
    expect(ago(ms)).toBe(text);
  });

  it("a week or more reads as the locale's date", () => {
    const then = new Date(now - 8 * d);
    expect(relativeTime(then, now)).toBe(then.toLocaleDateString());
    expect(relativeTime(new Date(now - 7 * d), now)).not.toMatch(/ago$/);
  });
});

describe("foldText", () => {
  it.each([
    ["a single line", "one", false, "one"],
    ["five lines are shown whole", "1\n2\n3\n4\n5", false, "1\n2\n3\n4\n5"],
    ["six lines fold to the last five", "1\n2\n3\n4\n5\n6", true, "2\n3\n4\n5\n6"],
    ["a trailing line feed counts as a line", "1\n2\n3\n4\n5\n", true, "2\n3\n4\n5\n"],
    ["carriage returns stay", "a\r\nb\r\nc\r\nd\r\ne\r\nf", true, "b\r\nc\r\nd\r\ne\r\nf"],
  ])("%s", (_name, text, foldable, tail) => {
    expect(foldText(text)).toEqual({ foldable, tail });
  });
});
