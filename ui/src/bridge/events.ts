import type { TerminalOutput } from "@/types/results";

/** Events between the native side and the pages, with their payloads. */
export interface EventMap {
  "tray-quick-access-reopen": null;
  "anchor-quick-access-reopen": null;
  /** The pointer entered (true) or left (false) the anchor bar. */
  "anchor-bar-hover": boolean;
  "workspace-updated": undefined;
  /** The user asked to close this window; while a page listens, the close is held back. */
  "window:close-requested": null;
  /** True when this window gains the focus, false when it loses it. */
  "window:focus-changed": boolean;
  /** Progress of a download, sent only to the window that asked for it. */
  "update-download": UpdateDownloadEvent;
  /** A download this page started was saved: the file's path. */
  "download-finished": string;
  /** A download this page started was not saved: the error text. */
  "download-failed": string;
  [sessionEvent: `terminal-output-${string}`]: TerminalOutput;
}

export type EventName = keyof EventMap;

export function terminalOutputEvent(sessionId: string): `terminal-output-${string}` {
  return `terminal-output-${sessionId}`;
}

export interface UpdateDownloadEvent {
  id: number;
  event: "Started" | "Progress" | "Finished";
  /** Bytes of this chunk, with "Progress". */
  chunkLength?: number;
}
