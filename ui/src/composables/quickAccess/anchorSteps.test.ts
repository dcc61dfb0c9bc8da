import { describe, expect, it } from "vitest";
import { buttonStep, HEIGHT_RANGE, wheelStep, WIDTH_RANGE } from "./anchorSteps";

const DOWN = 100;
const UP = -100;

describe("anchor size steps", () => {
  it.each([
    // value, delta, next (null: unchanged)
    [31, UP, 32],
    [31, DOWN, 30],
    [30, UP, 32],
    [30, DOWN, 28],
    [22, DOWN, 20],
    [21, DOWN, 20],
    [20, DOWN, null],
    [499, UP, 500],
    [498, UP, 500],
    [500, UP, null],
    [30, 0, null],
  ])("the wheel takes width %i by %i to %s", (value, delta, next) => {
    expect(wheelStep(value, delta, WIDTH_RANGE)).toBe(next);
  });

  it.each([
    [3, DOWN, 2],
    [2, DOWN, 1],
    [1, DOWN, null],
    [1, UP, 2],
    [2, UP, 4],
    [19, UP, 20],
    [20, UP, null],
  ])("the wheel takes height %i by %i to %s", (value, delta, next) => {
    expect(wheelStep(value, delta, HEIGHT_RANGE)).toBe(next);
  });

  it("moves the buttons by one down to 15 and 1, up to 500 and 20", () => {
    expect(buttonStep(16, -1, WIDTH_RANGE)).toBe(15);
    expect(buttonStep(15, -1, WIDTH_RANGE)).toBe(15);
    expect(buttonStep(500, 1, WIDTH_RANGE)).toBe(500);
    expect(buttonStep(30, 1, WIDTH_RANGE)).toBe(31);
    expect(buttonStep(1, -1, HEIGHT_RANGE)).toBe(1);
    expect(buttonStep(20, 1, HEIGHT_RANGE)).toBe(20);
    expect(buttonStep(3, 1, HEIGHT_RANGE)).toBe(4);
  });
});
