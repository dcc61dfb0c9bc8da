// The running account of what this page's widgets do: memory only, the newest 1,000 lines kept.
import { shallowRef, triggerRef, type Ref } from "vue";
import { newId } from "./ids";

export type ConsoleLogType = "info" | "error" | "stdout" | "stderr";

export interface ConsoleLogEntry {
  id: string;
  timestamp: Date;
  type: ConsoleLogType;
  message: string;
  widgetName?: string;
}

export const CONSOLE_LOG_LIMIT = 1000;

export interface ConsoleLog {
  logs: Ref<ConsoleLogEntry[]>;
  addLog(type: ConsoleLogType, message: string, widgetName?: string): void;
  addInfoLog(message: string, widgetName?: string): void;
  addErrorLog(message: string, widgetName?: string): void;
  addStdoutLog(message: string, widgetName?: string): void;
  addStderrLog(message: string, widgetName?: string): void;
  clearLogs(): void;
}

export function createConsoleLog(): ConsoleLog {
  // Shallow: a streamed run adds an entry per read of output, and dropping the oldest of 1,000
  // entries from a deeply reactive list costs a reactive write per entry moved.
  const logs = shallowRef<ConsoleLogEntry[]>([]);

  function addLog(type: ConsoleLogType, message: string, widgetName?: string): void {
    const entry: ConsoleLogEntry = { id: newId(), timestamp: new Date(), type, message };
    if (widgetName !== undefined) entry.widgetName = widgetName;
    const list = logs.value;
    list.push(entry);
    const excess = list.length - CONSOLE_LOG_LIMIT;
    if (excess > 0) list.splice(0, excess);
    triggerRef(logs);
  }

  return {
    logs,
    addLog,
    addInfoLog: (message, widgetName) => addLog("info", message, widgetName),
    addErrorLog: (message, widgetName) => addLog("error", message, widgetName),
    addStdoutLog: (message, widgetName) => addLog("stdout", message, widgetName),
    addStderrLog: (message, widgetName) => addLog("stderr", message, widgetName),
    clearLogs: () => void (logs.value = []),
  };
}

let pageLog: ConsoleLog | undefined;

/** The one console log of this page. */
export function useConsoleLog(): ConsoleLog {
  return (pageLog ??= createConsoleLog());
}
