import { afterEach, describe, expect, it, vi } from "vitest";
import { getValueByPath, valueText, type JsonValue } from "./jsonPath";

afterEach(() => vi.restoreAllMocks());

describe("getValueByPath", () => {
  const doc = JSON.parse(`{
    "data": [{"status": "ok"}, {"status": "down"}],
    "items": [10, 20, 30],
    "name": "h\u00e9llo",
    "emoji": "\ud83d\ude00",
    "n": 5, "t": true, "nothing": null,
    "a[0][1]": "whole", "nested": [[1, 2]],
    "$": {"data": "root sign"}, "a b": "blank", "": {"b": "empty key"},
    "a-b[0]": "hyphen", "x": {"y": {"z": "deep"}}
  }`) as JsonValue;

  const cases: [string, JsonValue | undefined][] = [
    ["", undefined],
    ["data[0].status", "ok"],
    ["data[1].status", "down"],
    ["data[2].status", undefined],
    ["data.1.status", "down"],
    ["items[01]", 20],
    ["items.01", undefined],
    ["items.-1", undefined],
    ["items.length", 3],
    ["items.2", 30],
    ["name.length", 5],
    ["emoji.length", 2],
    ["name.1", "\u00e9"],
    ["name.9", undefined],
    ["name[0]", undefined],
    ["n[0]", undefined],
    ["n.length", undefined],
    ["t.x", undefined],
    ["x.y.z", "deep"],
    ["x.y.z.length", 4],
    ["a[0][1]", "whole"],
    ["nested[0]", [1, 2]],
    ["$.data", "root sign"],
    ["a b", "blank"],
    [".b", "empty key"],
    ["a-b[0]", "hyphen"],
    ["nothing", null],
    ["missing.deeper", undefined],
    ["constructor", undefined],
    ["x.toString", undefined],
  ];
  it.each(cases)("path %j", (path, value) => {
    expect(getValueByPath(doc, path)).toEqual(value);
  });

  it("reads bare indexes only on arrays", () => {
    expect(getValueByPath([10, 20], "[1]")).toBe(20);
    expect(getValueByPath({ "[1]": 1 }, "[1]")).toBeUndefined();
    expect(getValueByPath("text", "length")).toBe(4);
  });

  it("ends with no value and a console error when a step starts from null", () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    expect(getValueByPath(doc, "nothing.x")).toBeUndefined();
    expect(getValueByPath(null, "[0]")).toBeUndefined();
    expect(error).toHaveBeenCalledTimes(2);
    expect(error.mock.calls[0][0]).toBe("Error parsing JSON path:");
  });
});

describe("valueText", () => {
  const cases: [string, JsonValue | undefined, string][] = [
    ["no value", undefined, "undefined"],
    ["text, unquoted", JSON.parse('"a \\"b\\""'), 'a "b"'],
    ["1.0", JSON.parse("1.0"), "1"],
    ["2e2", JSON.parse("2e2"), "200"],
    ["1e21", JSON.parse("1e21"), "1e+21"],
    ["1e20", JSON.parse("1e20"), "100000000000000000000"],
    ["0.000001", JSON.parse("0.000001"), "0.000001"],
    ["0.0000001", JSON.parse("0.0000001"), "1e-7"],
    ["1.5e-7", JSON.parse("1.5e-7"), "1.5e-7"],
    ["minus zero", JSON.parse("-0"), "0"],
    ["shortest round trip", JSON.parse("0.30000000000000004"), "0.30000000000000004"],
    ["negative", JSON.parse("-12.5"), "-12.5"],
    ["true", true, "true"],
    ["false", false, "false"],
    ["null", null, "null"],
    ["array", JSON.parse('[1, [2, null], "a", true]'), "1,2,,a,true"],
    ["empty array", [], ""],
    ["array of null", [null], ""],
    ["object", { a: 1 }, "[object Object]"],
    ["array of objects", [{}, 1], "[object Object],1"],
  ];
  it.each(cases)("%s", (_name, value, text) => {
    expect(valueText(value)).toBe(text);
  });
});
