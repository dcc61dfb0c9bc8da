// A command widget run as a streamed session in an in-app terminal window, with its history entry
// kept up to date as output arrives.
import { errorText, terminalOutputEvent } from "@/bridge";
import type { HistoryChanges } from "@/stores/history";
import type { CommandAction, Widget } from "@/types/records";
import type { TerminalOutput } from "@/types/results";
import type { ExecutionServices } from "./executionServices";
import { lineLimit } from "./outputLimit";
import type { WorkspaceRef } from "./useMonitoring";

/** A session's shell when the widget names none: "cmd" is no program on this platform. */
export const DEFAULT_STREAM_SHELL = "bash";
export const TERMINAL_NOTICE_MS = 2000;
export const TERMINAL_ERROR_NOTICE_MS = 4000;

export async function runInTerminal(
  s: ExecutionServices,
  widget: Widget & { action: CommandAction },
  workspace: () => WorkspaceRef | null,
): Promise<void> {
  const action = widget.action;
  const name = widget.name ?? "";
  const log = s.consoleLog;
  const sessionId = s.terminals.openTerminal(widget.id, name);
  const started = Date.now();
  // The output's pieces, of which the entry shows the last N (the history panel's setting), or
  // all when N is 0. Then they are also joined as they come, by concatenation, which the engine
  // keeps as a rope until the text is read.
  let pieces: string[] = [];
  let joined = "";
  let limit = 0;
  // The history entry, once made; an end that arrives before it is applied when it is made.
  const run: { entryId?: string; ending?: HistoryChanges } = {};
  let unlisten: (() => void) | undefined;
  let showing = false;

  function outputText(): string {
    return limit === 0 ? joined : pieces.slice(-limit).join("\n");
  }
  function addPiece(piece: string): void {
    const n = lineLimit(s.maxOutputLines());
    joined = n > 0 ? "" : pieces.length > 0 ? `${outputText()}\n${piece}` : piece;
    pieces.push(piece);
    if (n > 0 && pieces.length > 2 * n) pieces = pieces.slice(-n);
    limit = n;
    // The entry changes once the events that came together are all in, before anything else
    // runs: a flood of output brings hundreds of them at a time.
    if (showing) return;
    showing = true;
    queueMicrotask(() => {
      showing = false;
      if (run.entryId && !run.ending)
        s.history.deferHistoryUpdate(run.entryId, { result: outputText() });
    });
  }
  function end(changes: HistoryChanges): void {
    unlisten?.();
    run.ending = changes;
    if (run.entryId) s.history.updateHistoryEntry(run.entryId, changes);
  }

  function onOutput(payload: TerminalOutput): void {
    switch (payload.type) {
      case "stdout":
        log.addStdoutLog(payload.data, name);
        addPiece(payload.data);
        break;
      case "stderr":
        log.addStderrLog(payload.data, name);
        addPiece(`stderr: ${payload.data}`);
        break;
      case "exit": {
        const line = `Process exited with code ${payload.code}${payload.success ? "" : " (failed)"}`;
        log.addInfoLog(line, name);
        end({
          success: payload.success,
          result: `${outputText()}\n\n${line}`,
          duration: Date.now() - started,
        });
        break;
      }
      case "error":
        log.addErrorLog(`Process error: ${payload.message}`, name);
        end({ success: false, error: payload.message, duration: Date.now() - started });
        break;
    }
  }

  function record(entry: {
    success: boolean;
    result?: string;
    error?: string;
  }): string | undefined {
    const ws = workspace();
    if (!ws) return undefined;
    return s.history.addHistoryEntry({
      widgetId: widget.id,
      widgetName: widget.name,
      workspaceId: ws.id,
      workspaceName: ws.name,
      actionType: "command",
      duration: Date.now() - started,
      ...entry,
    });
  }

  try {
    // Events may come before the start answers, so the subscription comes first.
    unlisten = await s.listen(terminalOutputEvent(sessionId), onOutput);
    try {
      await s.invoke("execute_command_stream", {
        sessionId,
        shell: action.shell ? action.shell : DEFAULT_STREAM_SHELL,
        command: action.command,
        workingDirectory: action.workingDirectory ? action.workingDirectory : null,
      });
    } catch (cause) {
      unlisten();
      throw cause;
    }
  } catch (cause) {
    const text = errorText(cause);
    s.terminals.closeTerminal(sessionId);
    log.addErrorLog(`Failed to open terminal: ${text}`, name);
    record({ success: false, error: text });
    s.notify?.({
      type: "error",
      title: "Terminal Error",
      message: `Failed to open terminal: ${text}`,
      duration: TERMINAL_ERROR_NOTICE_MS,
    });
    return;
  }

  log.addInfoLog(`Opened terminal for: ${name}`, name);
  run.entryId = record({
    success: true,
    result: `Running: ${action.command}\n\n(output will appear here...)`,
  });
  if (run.entryId && run.ending) s.history.updateHistoryEntry(run.entryId, run.ending);
  s.notify?.({
    type: "success",
    title: "Terminal Opened",
    message: "Command running in terminal window",
    duration: TERMINAL_NOTICE_MS,
  });
}
