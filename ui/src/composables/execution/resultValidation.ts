// Judges an action's answer by the widget's validation rule, and picks the colour of the outcome.
import type { ThemeColors, ValidationConfig } from "@/types/records";
import { getValueByPath, valueText, type JsonValue } from "./jsonPath";

/** The members of a command, monitor or console-window answer that a rule reads. */
export interface ValidatedAnswer {
  success: boolean;
  exitCode?: number | null;
  responseBody?: string | null;
  stdout?: string | null;
}

function jsonPathOutcome(answer: ValidatedAnswer, rule: ValidationConfig): boolean {
  const { jsonPath, expectedValue } = rule;
  if (!jsonPath || !expectedValue) {
    console.warn("JSON path validation requires both jsonPath and expectedValue");
    return answer.success;
  }
  const text = answer.responseBody ? answer.responseBody : answer.stdout;
  if (typeof text !== "string" || text === "") {
    console.warn("No response body found for JSON validation");
    return false;
  }
  let document: JsonValue;
  try {
    document = JSON.parse(text) as JsonValue;
  } catch (error) {
    console.error("Error validating JSON:", error);
    return false;
  }
  // Compared as texts, character for character: 1.0 reads as "1", true as "true".
  return valueText(getValueByPath(document, jsonPath)) === expectedValue;
}

export function validateResult(answer: ValidatedAnswer, rule?: ValidationConfig | null): boolean {
  if (!rule) return answer.success;
  switch (rule.mode) {
    case "exitCode": {
      const expected = rule.expectedExitCode ?? 0;
      // Monitors, console windows and runs that never exited have no code, so they fail.
      return typeof answer.exitCode === "number" && answer.exitCode === expected;
    }
    case "jsonPath":
      return jsonPathOutcome(answer, rule);
    default:
      return answer.success;
  }
}

export function outcomeColor(
  rule: ValidationConfig | null | undefined,
  outcome: boolean,
  colors: Pick<ThemeColors, "success" | "error">,
): string {
  if (outcome) return rule?.okColor ? rule.okColor : colors.success;
  return rule?.koColor ? rule.koColor : colors.error;
}
