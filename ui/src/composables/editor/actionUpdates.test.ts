import { describe, expect, it } from "vitest";
import type { CommandAction, ValidationConfig } from "@/types";
import { splitArguments, validationForMode, withInterval, withoutMember } from "./actionUpdates";

describe("action form changes", () => {
  it.each([
    ["--flag value", ["--flag", "value"]],
    [" --flag", ["", "--flag"]],
    ["--flag ", ["--flag", ""]],
    ["a \t\n b", ["a", "b"]],
    ['"two words"', ['"two', 'words"']], // nothing is unquoted
    ["   ", []],
    ["", []],
  ])("arguments %j split into %j", (text, args) => {
    expect(splitArguments(text)).toEqual(args);
  });

  const coloured: ValidationConfig = {
    mode: "exitCode",
    expectedExitCode: 3,
    okColor: "#00ff00",
    koColor: "var(--error)",
  };
  it.each([
    ["none", coloured, { mode: "none" }],
    [
      "exitCode",
      coloured,
      { mode: "exitCode", expectedExitCode: 0, okColor: "#00ff00", koColor: "var(--error)" },
    ],
    [
      "jsonPath",
      coloured,
      {
        mode: "jsonPath",
        jsonPath: "",
        expectedValue: "",
        okColor: "#00ff00",
        koColor: "var(--error)",
      },
    ],
    ["exitCode", { mode: "none" }, { mode: "exitCode", expectedExitCode: 0 }], // colours gone with "none"
    ["jsonPath", undefined, { mode: "jsonPath", jsonPath: "", expectedValue: "" }],
  ] as const)("choosing %s starts a clean rule", (mode, current, expected) => {
    const next = validationForMode(current, mode);
    expect(next).toEqual(expected);
    expect(Object.keys(next)).toEqual(Object.keys(expected));
  });

  it("drops the interval member when monitoring goes off, and autoClose on request", () => {
    const action: CommandAction = {
      type: "command",
      shell: "bash",
      command: "true",
      interval: 30,
      autoClose: true,
    };
    expect("interval" in withInterval(action, undefined)).toBe(false);
    expect(withInterval(action, 0).interval).toBe(0);
    expect(withoutMember(action, "autoClose")).toEqual({
      type: "command",
      shell: "bash",
      command: "true",
      interval: 30,
    });
    expect(action.autoClose).toBe(true);
  });
});
