// The action forms' changes: each gives a new action or validation made of the old one and one change.
import type { ValidationConfig, ValidationMode, WidgetAction } from "@/types";

export function withMember<A extends WidgetAction, K extends keyof A>(
  action: A,
  key: K,
  value: A[K],
): A {
  return { ...action, [key]: value };
}

export function withoutMember<A extends WidgetAction>(action: A, key: keyof A): A {
  const copy = { ...action };
  delete copy[key];
  return copy;
}

/** An interval of undefined means monitoring off: the member goes. */
export function withInterval<A extends WidgetAction & { interval?: number | null }>(
  action: A,
  interval: number | undefined,
): A {
  return interval === undefined ? withoutMember(action, "interval") : { ...action, interval };
}

/** A new rule starts clean: only the two colours are kept, and "none" drops them too. */
export function validationForMode(
  current: ValidationConfig | null | undefined,
  mode: ValidationMode,
): ValidationConfig {
  if (mode === "none") return { mode };
  const next: ValidationConfig = { mode };
  if (mode === "exitCode") next.expectedExitCode = 0;
  if (mode === "jsonPath") {
    next.jsonPath = "";
    next.expectedValue = "";
  }
  if (current && "okColor" in current) next.okColor = current.okColor;
  if (current && "koColor" in current) next.koColor = current.koColor;
  return next;
}

/** The arguments text split at every run of white space; a text of only blanks gives none. */
export function splitArguments(text: string): string[] {
  return text.trim() === "" ? [] : text.split(/\s+/);
}

export function joinArguments(args: readonly string[] | null | undefined): string {
  return (args ?? []).join(" ");
}
