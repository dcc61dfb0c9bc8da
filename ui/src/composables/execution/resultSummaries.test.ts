import { describe, expect, it } from "vitest";
import type { MonitorResult } from "@/types/results";
import { formatCommandResult, formatMonitorResult, type CommandAnswer } from "./resultSummaries";

describe("formatCommandResult", () => {
  const cases: [string, CommandAnswer, string][] = [
    [
      "a failure with an error shows the error, whatever the streams hold",
      { success: false, stdout: "out", stderr: "err", error: "Command timed out after 60s" },
      "Error: Command timed out after 60s",
    ],
    [
      "a failure with an empty error falls through to the streams",
      { success: false, stdout: "", stderr: "boom\n", error: "" },
      "stderr: boom\n",
    ],
    [
      "error output wins over output, also on success, untrimmed",
      { success: true, stdout: "data\n", stderr: "  warn \n" },
      "stderr:   warn \n",
    ],
    [
      "output is shown whole and untrimmed",
      { success: true, stdout: "  a\r\nb\r\n", stderr: " \t\n" },
      "  a\r\nb\r\n",
    ],
    [
      "blank streams on success read Success",
      { success: true, stdout: "", stderr: "  " },
      "Success",
    ],
    [
      "blank streams on failure read Failed",
      { success: false, stdout: "\n", stderr: "" },
      "Failed",
    ],
    [
      "an error on a success is not shown",
      { success: true, stdout: "", stderr: "", error: "odd" },
      "Success",
    ],
  ];
  it.each(cases)("%s", (_name, answer, text) => {
    expect(formatCommandResult(answer)).toBe(text);
  });
});

describe("formatMonitorResult", () => {
  const cases: [string, MonitorResult, string][] = [
    [
      "a failed request shows its error",
      { success: false, statusCode: null, latencyMs: 10000, error: "Request timed out" },
      "Error: Request timed out",
    ],
    [
      "a failing status is shown like a good one",
      { success: false, statusCode: 503, latencyMs: 120 },
      "Status: 503 | Latency: 120ms",
    ],
    ["status alone", { success: true, statusCode: 200, latencyMs: 0 }, "Status: 200"],
    ["latency alone", { success: true, statusCode: 0, latencyMs: 7 }, "Latency: 7ms"],
    ["neither gives an empty text", { success: true, latencyMs: 0 }, ""],
  ];
  it.each(cases)("%s", (_name, answer, text) => {
    expect(formatMonitorResult(answer)).toBe(text);
  });
});
