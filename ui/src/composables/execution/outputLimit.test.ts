import { describe, expect, it } from "vitest";
import { limitLines, lineLimit } from "./outputLimit";

const text = (n: number) => Array.from({ length: n }, (_, i) => `l${i + 1}`).join("\n");

describe("limitLines", () => {
  it.each([
    [
      "25 lines with N 10 keep the last 10",
      text(25),
      10,
      text(25).split("\n").slice(15).join("\n"),
    ],
    ["exactly N lines stay whole", text(10), 10, text(10)],
    ["a trailing line feed counts as an empty last line", "a\nb\n", 2, "b\n"],
    ["N 0 keeps everything", text(25), 0, text(25)],
    ["an empty setting keeps everything", text(25), "", text(25)],
    ["a negative setting keeps everything", text(25), -3, text(25)],
    ["a fractional setting counts whole lines", text(5), 2.7, "l4\nl5"],
    ["not a number keeps everything", text(5), Number.NaN, text(5)],
    ["carriage returns stay in the lines", "a\r\nb\r\nc", 2, "b\r\nc"],
  ])("%s", (_name, input, setting, output) => {
    expect(limitLines(input, setting)).toBe(output);
  });

  it("reads the setting as a whole count", () => {
    expect([lineLimit(10), lineLimit("7"), lineLimit(0.5), lineLimit(null)]).toEqual([10, 7, 0, 0]);
  });
});
