// How much of a run's output a summary keeps: its last N lines (the history panel's setting).

/** N as a count of lines, or 0 for "keep everything" (0, empty, negative or not a number). */
export function lineLimit(setting: unknown): number {
  const n = Math.floor(Number(setting));
  return Number.isFinite(n) && n > 0 ? n : 0;
}

export function limitLines(text: string, setting: unknown): string {
  const n = lineLimit(setting);
  if (n === 0) return text;
  const lines = text.split("\n");
  return lines.length <= n ? text : lines.slice(-n).join("\n");
}
