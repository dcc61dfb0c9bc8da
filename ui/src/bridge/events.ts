import type { TerminalOutput } from "../types/results";

/** Events between the native side and the pages, with their payloads. */
export interface EventMap {
  "tray-quick-access-reopen": null;
  "anchor-quick-access-reopen": null;
  "workspace-updated": undefined;
  [sessionEvent: `terminal-output-${string}`]: TerminalOutput;
}

export type EventName = keyof EventMap & string;

export function terminalOutputEvent(sessionId: string): `terminal-output-${string}` {
  return `terminal-output-${sessionId}`;
}
