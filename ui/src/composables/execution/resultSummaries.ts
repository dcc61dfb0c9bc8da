// One-line texts of action answers, as widgets, notices, the console log and the history show them.
import type { CommandResult, MonitorResult } from "@/types/results";

const hasText = (text: string | null | undefined): text is string => !!text && /\S/.test(text);

/** A single run's answer or the console-window answer. */
export type CommandAnswer = Pick<CommandResult, "success" | "stdout" | "stderr"> &
  Partial<Pick<CommandResult, "exitCode" | "error">>;

export function formatCommandResult(answer: CommandAnswer): string {
  if (!answer.success && answer.error) return `Error: ${answer.error}`;
  // The error stream wins over the output, also for a run that succeeded.
  if (hasText(answer.stderr)) return `stderr: ${answer.stderr}`;
  if (hasText(answer.stdout)) return answer.stdout;
  return answer.success ? "Success" : "Failed";
}

export function formatMonitorResult(answer: MonitorResult): string {
  if (!answer.success && answer.error) return `Error: ${answer.error}`;
  const parts: string[] = [];
  if (answer.statusCode) parts.push(`Status: ${answer.statusCode}`);
  if (answer.latencyMs) parts.push(`Latency: ${answer.latencyMs}ms`);
  return parts.join(" | ");
}
