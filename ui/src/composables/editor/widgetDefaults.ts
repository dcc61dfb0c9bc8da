// What the editor starts from: a new widget and the action each type starts with.
import { newId } from "@/stores/ids";
import type { BrowserAction, CommandAction, FileAction, MonitorAction, Widget } from "@/types";

export interface StartingValues {
  command: CommandAction;
  monitor: MonitorAction;
  file: FileAction;
  browser: BrowserAction;
}

export type StartingType = keyof StartingValues;

export const STARTING_TYPES: readonly StartingType[] = ["command", "monitor", "file", "browser"];

export function newWidget(): Widget {
  return {
    id: newId(),
    name: "",
    appearance: {
      color: "var(--text-primary)",
      backgroundColor: "var(--bg-primary)",
      borderColor: "var(--border-color)",
      borderWidth: 1,
      borderRadius: 8,
      icon: "",
      fontSize: 14,
      width: 120,
      height: 36,
    },
    action: { type: "none" },
    position: { x: 50, y: 50 },
    quickAccess: false,
  };
}

export function defaultStartingValues(): StartingValues {
  return {
    // "cmd" is no program on this platform; a new command starts in bash. Stored shells stay.
    command: {
      type: "command",
      shell: "bash",
      command: "",
      openInTerminal: false,
      timeout: 60,
      validation: { mode: "none" },
    },
    monitor: {
      type: "monitor",
      url: "",
      method: "GET",
      interval: 30,
      validation: { mode: "none" },
    },
    file: { type: "file", path: "", args: [] },
    browser: { type: "browser", url: "", browser: "default", customPath: "", privateMode: false },
  };
}
