// Texts of the history panel: how long ago an entry was made, and long results folded to their end.

export const FOLDED_LINES = 5;

/** Whole seconds, minutes, hours or days ago; a week or older as the locale's date. */
export function relativeTime(timestamp: Date, now: number = Date.now()): string {
  const seconds = Math.max(0, Math.floor((now - timestamp.getTime()) / 1000));
  if (seconds < 60) return `${seconds}s ago`;
  const minutes = Math.floor(seconds / 60);
  if (minutes < 60) return `${minutes}m ago`;
  const hours = Math.floor(minutes / 60);
  if (hours < 24) return `${hours}h ago`;
  const days = Math.floor(hours / 24);
  if (days < 7) return `${days}d ago`;
  return timestamp.toLocaleDateString();
}

export interface FoldedText {
  foldable: boolean;
  /** The last lines only, for a text that is foldable. */
  tail: string;
}

export function foldText(text: string): FoldedText {
  const lines = text.split("\n");
  if (lines.length <= FOLDED_LINES) return { foldable: false, tail: text };
  return { foldable: true, tail: lines.slice(-FOLDED_LINES).join("\n") };
}
