import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ValidationConfig } from "@/types/records";
import { outcomeColor, validateResult, type ValidatedAnswer } from "./resultValidation";

const ran = (exitCode: number | null, stdout = "", success = exitCode === 0): ValidatedAnswer => ({
  success,
  stdout,
  exitCode,
});
const http = (success: boolean, responseBody: string | null): ValidatedAnswer => ({
  success,
  responseBody,
});
const consoleWindow: ValidatedAnswer = { success: true, stdout: "Opened in external terminal" };
const exitRule = (expectedExitCode?: number | null): ValidationConfig => ({
  mode: "exitCode",
  expectedExitCode,
});
const jsonRule = (jsonPath: string | null, expectedValue: string | null): ValidationConfig => ({
  mode: "jsonPath",
  jsonPath,
  expectedValue,
});

describe("validateResult", () => {
  beforeEach(() => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    vi.spyOn(console, "error").mockImplementation(() => {});
  });
  afterEach(() => vi.restoreAllMocks());

  const cases: [string, ValidatedAnswer, ValidationConfig | null | undefined, boolean][] = [
    ["no rule takes success", ran(1, "", true), undefined, true],
    ["a null rule takes success", ran(0, "", false), null, false],
    ["mode none takes success", ran(3, "", true), { mode: "none" }, true],
    ["an unknown mode takes success", ran(3, "", true), { mode: "regex" as "none" }, true],
    ["exit code 0 passes without an expected code", ran(0), exitRule(), true],
    ["exit code 1 fails without an expected code", ran(1), exitRule(null), false],
    ["the expected code passes", ran(2, "", false), exitRule(2), true],
    ["another code fails", ran(0), exitRule(2), false],
    ["a run without an exit code fails", ran(null, "", false), exitRule(), false],
    ["a monitor answer fails an exit-code rule", http(true, "{}"), exitRule(), false],
    ["the console-window answer fails an exit-code rule", consoleWindow, exitRule(), false],
    ["the console-window answer fails a JSON rule", consoleWindow, jsonRule("a", "1"), false],
    ["an empty expected value takes success", http(false, '{"a":""}'), jsonRule("a", ""), false],
    ["a missing path takes success", ran(0, '{"a":1}'), jsonRule(null, "1"), true],
    ["an empty output fails", ran(0, ""), jsonRule("a", "1"), false],
    ["no body and no output fails", http(true, null), jsonRule("a", "1"), false],
    [
      "the body is read before the output",
      { success: true, responseBody: '{"a":"body"}', stdout: '{"a":"out"}' },
      jsonRule("a", "body"),
      true,
    ],
    [
      "an empty body falls back to the output",
      { success: true, responseBody: "", stdout: '{"a":"out"}' },
      jsonRule("a", "out"),
      true,
    ],
    ["a JSON check passes on an HTTP 500", http(false, '{"ok":1}'), jsonRule("ok", "1"), true],
    ["a JSON check fails on a good answer", http(true, '{"ok":0}'), jsonRule("ok", "1"), false],
    [
      "data[0].status",
      ran(0, '{"data":[{"status":"ok"}]}'),
      jsonRule("data[0].status", "ok"),
      true,
    ],
    ["[1] on an array", ran(0, "[10, 20]"), jsonRule("[1]", "20"), true],
    [
      "JSON true against true",
      ran(0, '{"result":{"ok":true}}'),
      jsonRule("result.ok", "true"),
      true,
    ],
    [
      "the text true against true",
      ran(0, '{"result":{"ok":"true"}}'),
      jsonRule("result.ok", "true"),
      true,
    ],
    ["1.0 against 1.0 fails", ran(0, '{"v":1.0}'), jsonRule("v", "1.0"), false],
    ["1.0 against 1 passes", ran(0, '{"v":1.0}'), jsonRule("v", "1"), true],
    ["nowhere against undefined passes", ran(0, "{}"), jsonRule("a.b", "undefined"), true],
    ["items.length", ran(0, '{"items":[1,2,3]}'), jsonRule("items.length", "3"), true],
    ["no trimming", ran(0, '{"s":" ok"}'), jsonRule("s", "ok"), false],
    ["no case folding", ran(0, '{"s":"OK"}'), jsonRule("s", "ok"), false],
    ["white space around the document", ran(0, ' \r\n{"s":"ok"}\r\n '), jsonRule("s", "ok"), true],
    ["the last duplicate key wins", ran(0, '{"s":"a","s":"b"}'), jsonRule("s", "b"), true],
    ["two documents fail", ran(0, '{"s":"ok"}\n{"s":"ok"}'), jsonRule("s", "ok"), false],
    ["not JSON fails", ran(0, "ok"), jsonRule("s", "ok"), false],
  ];
  it.each(cases)("%s", (_name, answer, rule, outcome) => {
    expect(validateResult(answer, rule)).toBe(outcome);
  });

  it("says on the developer console why a JSON rule could not apply", () => {
    validateResult(ran(0, "{}"), jsonRule("a", ""));
    validateResult(ran(0, ""), jsonRule("a", "1"));
    validateResult(ran(0, "nope"), jsonRule("a", "1"));
    expect(vi.mocked(console.warn).mock.calls.map((c) => c[0])).toEqual([
      "JSON path validation requires both jsonPath and expectedValue",
      "No response body found for JSON validation",
    ]);
    expect(vi.mocked(console.error).mock.calls[0][0]).toBe("Error validating JSON:");
  });
});

describe("outcomeColor", () => {
  const theme = { success: "#0a0", error: "#a00" };
  const cases: [string, ValidationConfig | null, boolean, string][] = [
    ["no rule, success", null, true, "#0a0"],
    ["no rule, failure", null, false, "#a00"],
    [
      "rule colours",
      { mode: "none", okColor: "var(--info)", koColor: "orange" },
      true,
      "var(--info)",
    ],
    ["rule ko colour", { mode: "none", okColor: "blue", koColor: "orange" }, false, "orange"],
    ["empty rule colours fall back", { mode: "exitCode", okColor: "", koColor: "" }, true, "#0a0"],
    ["null ko colour falls back", { mode: "exitCode", koColor: null }, false, "#a00"],
  ];
  it.each(cases)("%s", (_name, rule, outcome, colour) => {
    expect(outcomeColor(rule, outcome, theme)).toBe(colour);
  });
});
