// What a run-mode click on a widget does: hand periodic widgets to the scheduler, open a browser,
// or run the action once and show the outcome in the runtime state, a notice, the console log and
// the history.
import { toValue, type MaybeRef, type MaybeRefOrGetter } from "vue";
import { errorText } from "@/bridge";
import type { BrowserAction, CommandAction, FileAction, Widget } from "@/types/records";
import type { CommandResult } from "@/types/results";
import { executeAction } from "./executeAction";
import { executionServices, type ExecutionServices } from "./executionServices";
import { limitLines } from "./outputLimit";
import { formatCommandResult } from "./resultSummaries";
import { validateResult } from "./resultValidation";
import { runInTerminal } from "./terminalRun";
import { isMonitorable } from "@/composables/dashboard/monitorable";
import type { WorkspaceRef } from "./useMonitoring";

export const IDLE_AFTER_MS = 3000;
export const RESULT_NOTICE_MS = 4000;
export const FAILURE_NOTICE_MS = 5000;
export const BROWSER_NOTICE_MS = 2000;
export const PARAM_MARK = "$PARAM";

export type Prompt = (
  message: string,
  defaultValue: string,
  title: string,
) => Promise<string | null>;

/**
 * Where a run is recorded: one workspace (or a getter of the current one), or a function asked with
 * the widget's id, for a caller whose list spans several workspaces.
 */
export type ExecutionWorkspace =
  MaybeRef<WorkspaceRef | null> | ((widgetId: string) => WorkspaceRef | null);

export interface WidgetExecution {
  executeWidget(widgetId: string, toggleMonitoring?: (widgetId: string) => unknown): Promise<void>;
  executeWidgetInTerminal(widgetId: string): Promise<void>;
}

export function useWidgetExecution(
  widgets: MaybeRefOrGetter<Widget[]>,
  workspace: ExecutionWorkspace,
  prompt: Prompt,
  given: Partial<ExecutionServices> = {},
): WidgetExecution {
  const s = executionServices(given);
  const log = s.consoleLog;
  const find = (id: string) => toValue(widgets).find((w) => w.id === id);
  const workspaceOf = (widgetId: string) =>
    typeof workspace === "function" ? workspace(widgetId) : toValue(workspace);

  async function openBrowser(widget: Widget, action: BrowserAction): Promise<void> {
    let url = action.url;
    if (url.includes(PARAM_MARK)) {
      const answer = await prompt("Enter parameter value:", "", "Parameter Input");
      if (answer === null) return;
      // Inserted as typed: no trimming, no encoding, "$" patterns not interpreted.
      url = url.split(PARAM_MARK).join(answer);
    }
    try {
      await executeAction({ ...action, url }, s.browsers);
      log.addInfoLog(`Opened URL: ${url}`, widget.name ?? "");
      s.notify?.({
        type: "success",
        title: "Browser Opened",
        message: "URL opened in browser",
        duration: BROWSER_NOTICE_MS,
      });
    } catch (cause) {
      const text = errorText(cause);
      log.addErrorLog(`Failed to open URL: ${text}`, widget.name ?? "");
      s.notify?.({
        type: "error",
        title: "Browser Error",
        message: `Failed to open URL: ${text}`,
        duration: RESULT_NOTICE_MS,
      });
    }
  }

  function record(
    widget: Widget,
    actionType: string,
    duration: number,
    entry: { success: boolean; result?: string; error?: string },
  ): void {
    const ws = workspaceOf(widget.id);
    if (!ws) return;
    s.history.addHistoryEntry({
      widgetId: widget.id,
      widgetName: widget.name,
      workspaceId: ws.id,
      workspaceName: ws.name,
      actionType,
      duration,
      ...entry,
    });
  }

  function judge(widget: Widget, action: CommandAction | FileAction, answer: unknown) {
    const name = widget.name ?? "";
    if (action.type === "file") {
      log.addInfoLog("File opened", name);
      return { success: true, summary: "File opened" };
    }
    const result = answer as CommandResult;
    const success = validateResult(result, action.validation);
    const summary = limitLines(formatCommandResult(result), s.maxOutputLines());
    // The console log always gets the whole output.
    if (result.stdout) log.addStdoutLog(result.stdout, name);
    if (result.stderr) log.addStderrLog(result.stderr, name);
    return { success, summary };
  }

  async function runOnce(widget: Widget, action: CommandAction | FileAction): Promise<void> {
    const id = widget.id;
    const name = widget.name ?? "";
    log.addInfoLog(`Executing widget: ${name}`, name);
    const started = Date.now();
    s.runtime.updateRuntimeState(id, { status: "running", lastRun: new Date() });
    try {
      const answer = await executeAction(action, s.browsers);
      const duration = Date.now() - started;
      const { success, summary } = judge(widget, action, answer);
      s.runtime.updateExecutionResult(id, {
        status: success ? "success" : "error",
        lastResult: summary,
      });
      record(widget, action.type, duration, { success, result: summary });
      s.notify?.({
        type: success ? "success" : "error",
        title: name,
        message: summary,
        duration: RESULT_NOTICE_MS,
      });
    } catch (cause) {
      const text = errorText(cause);
      log.addErrorLog(`Execution failed: ${text}`, name);
      s.runtime.updateExecutionResult(id, { status: "error", lastResult: `Error: ${text}` });
      record(widget, action.type, Date.now() - started, { success: false, error: text });
      s.notify?.({
        type: "error",
        title: `${name} - Execution Failed`,
        message: text,
        duration: FAILURE_NOTICE_MS,
      });
    }
    setTimeout(() => s.runtime.setStatus(id, "idle"), IDLE_AFTER_MS);
  }

  async function executeWidget(
    widgetId: string,
    toggleMonitoring?: (widgetId: string) => unknown,
  ): Promise<void> {
    const widget = find(widgetId);
    const action = widget?.action;
    if (!widget || !action || action.type === "none") return;
    void s.stats.incrementWidgetClick(widgetId, false);
    // Every monitor goes to the toggle, so a timer left running after its interval was taken
    // away can still be stopped; a monitor without one is never started by it.
    if (action.type === "monitor" || isMonitorable(widget)) {
      await toggleMonitoring?.(widgetId);
      return;
    }
    if (action.type === "browser") return openBrowser(widget, action);
    if (action.type === "command" || action.type === "file") return runOnce(widget, action);
  }

  async function executeWidgetInTerminal(widgetId: string): Promise<void> {
    const widget = find(widgetId);
    if (!widget || widget.action?.type !== "command") return;
    await runInTerminal(s, widget as Widget & { action: CommandAction }, () =>
      workspaceOf(widgetId),
    );
  }

  return { executeWidget, executeWidgetInTerminal };
}
