// What widget execution reaches in its page, gathered once; tests hand in their own instances.
import { listen as bridgeListen, invoke as bridgeInvoke } from "@/bridge";
import { useConsoleLog, type ConsoleLog } from "@/stores/consoleLog";
import { useHistory, type HistoryStore } from "@/stores/history";
import { usePreferences } from "@/stores/preferences";
import { useStats } from "@/stores/stats";
import { useTerminals } from "@/stores/terminals";
import { useWidgetRuntime, type WidgetRuntime } from "@/stores/widgetRuntime";
import { injectNotify, type Notify } from "@/composables/frame/notify";
import { useBrowsers, type Browsers } from "@/composables/shared/useBrowsers";

/** The in-app terminal windows as widget execution uses them. */
export interface TerminalWindows {
  /** Closes the widget's earlier window, opens a new one and answers its session id. */
  openTerminal(widgetId: string, widgetName: string): string;
  closeTerminal(sessionId: string): void;
}

export interface ExecutionServices {
  notify?: Notify;
  runtime: WidgetRuntime;
  consoleLog: ConsoleLog;
  history: HistoryStore;
  stats: { incrementWidgetClick(widgetId: string, isMonitoring?: boolean): Promise<void> };
  /** The summary length setting, read at each use. */
  maxOutputLines(): unknown;
  browsers: Browsers;
  terminals: TerminalWindows;
  listen: typeof bridgeListen;
  invoke: typeof bridgeInvoke;
}

export function executionServices(given: Partial<ExecutionServices> = {}): ExecutionServices {
  const preferences = given.maxOutputLines ? undefined : usePreferences().preferences;
  return {
    notify: "notify" in given ? given.notify : injectNotify(),
    runtime: given.runtime ?? useWidgetRuntime(),
    consoleLog: given.consoleLog ?? useConsoleLog(),
    history: given.history ?? useHistory(),
    stats: given.stats ?? useStats(),
    maxOutputLines: given.maxOutputLines ?? (() => preferences!.value.historyMaxOutputLines),
    browsers: given.browsers ?? useBrowsers(),
    terminals: given.terminals ?? useTerminals(),
    listen: given.listen ?? bridgeListen,
    invoke: given.invoke ?? bridgeInvoke,
  };
}
