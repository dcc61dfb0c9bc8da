// The pages' one road from a widget action to the native command that does its work. Answers come
// back unchanged; judging them and recording them is the callers' work.
import { invoke } from "@/bridge";
import type {
  BrowserAction,
  CommandAction,
  FileAction,
  MonitorAction,
  WidgetAction,
} from "@/types/records";
import type { CommandResult, MonitorResult } from "@/types/results";
import { useBrowsers, type Browsers } from "@/composables/shared/useBrowsers";
import type { CommandAnswer } from "./resultSummaries";

export const COMMAND_TIMEOUT_SECONDS = 60;
export const MONITOR_TIMEOUT_SECONDS = 10;
export const EXTERNAL_TERMINAL_TEXT = "Opened in external terminal";
export const NO_ACTION_TEXT = "No action configured";

export interface NoActionAnswer {
  success: true;
  message: string;
}

export type ActionAnswer = CommandResult | CommandAnswer | MonitorResult | NoActionAnswer | void;

/**
 * The named members the action holds: a missing one stays out of the arguments, a null one goes as
 * null (the bridge reads both as an absent optional argument).
 */
function present<T extends object, K extends keyof T>(action: T, keys: readonly K[]): Pick<T, K> {
  const picked = {} as Pick<T, K>;
  for (const key of keys) if (key in action) picked[key] = action[key];
  return picked;
}

async function runCommand(action: CommandAction): Promise<CommandResult | CommandAnswer> {
  const base = { shell: action.shell, command: action.command };
  const where = present(action, ["workingDirectory"]);
  // A periodic command never opens a console window; an interval of 0 counts as none.
  if (!action.interval && action.openInTerminal) {
    await invoke("open_terminal", { ...base, ...where, autoClose: action.autoClose ?? false });
    return { success: true, stdout: EXTERNAL_TERMINAL_TEXT, stderr: "" };
  }
  return invoke("execute_command", {
    ...base,
    ...where,
    timeoutSeconds: COMMAND_TIMEOUT_SECONDS,
  });
}

function runMonitor(action: MonitorAction): Promise<MonitorResult> {
  return invoke("monitor_http", {
    url: action.url,
    method: action.method,
    ...present(action, ["headers"]),
    timeoutSeconds: MONITOR_TIMEOUT_SECONDS,
  });
}

async function openFile(action: FileAction): Promise<void> {
  await invoke("open_file", { path: action.path, ...present(action, ["args"]) });
}

function openBrowser(action: BrowserAction, browsers: Browsers): Promise<void> {
  return browsers.openUrl(action.url, action.browser, action.privateMode);
}

/** Runs one action; rejects with the native command's error text when the call is refused. */
export async function executeAction(
  action: WidgetAction,
  browsers: Browsers = useBrowsers(),
): Promise<ActionAnswer> {
  switch (action.type) {
    case "command":
      return runCommand(action);
    case "monitor":
      return runMonitor(action);
    case "file":
      return openFile(action);
    case "browser":
      return openBrowser(action, browsers);
    case "none":
      return { success: true, message: NO_ACTION_TEXT };
    default:
      throw new Error(`Unknown action type: ${String((action as { type: unknown }).type)}`);
  }
}
