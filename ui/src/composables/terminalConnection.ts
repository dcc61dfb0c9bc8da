// Joins an in-app terminal to its streamed session: the shell's output is written in, coloured
// by stream, and the lines the user finishes go to the shell's standard input, one after another.
import { errorText, invoke, listen, terminalOutputEvent } from "@/bridge";
import type { TerminalOutput } from "@/types/results";
import { createLineEditor, REVERSE_WRAPAROUND_ON, type LineEditor } from "./lineEditor";
import { keptLineFeeds, setsTerminalModes, withoutUnseenLines } from "./unseenLines";

const RED = "\x1b[31m";
const GREEN = "\x1b[32m";
const RESET = "\x1b[0m";

/** What the connection needs of the terminal emulator. */
export interface TerminalScreen {
  write(data: string): void;
  onData(handler: (data: string) => void): { dispose(): void };
  readonly rows: number;
  readonly options: { readonly scrollback?: number };
}

/** The emulator's history when its options name none. */
const DEFAULT_SCROLLBACK = 1000;

export interface ConnectionServices {
  invoke: typeof invoke;
  listen: typeof listen;
}

/** What a session's event writes into the terminal. */
export function renderOutput(editor: LineEditor, payload: TerminalOutput): string {
  switch (payload.type) {
    case "stdout":
      return editor.output(payload.data);
    case "stderr":
      return editor.output(RED + payload.data + RESET);
    case "exit": {
      const colour = payload.success ? GREEN : RED;
      return editor.finish(`${colour}[Process exited with code ${payload.code}]${RESET}\r\n`);
    }
    case "error":
      return editor.finish(`${RED}[Error: ${payload.message}]${RESET}\r\n`);
  }
}

/**
 * Connects the terminal to the session and answers the function that disconnects it. The shell
 * is never stopped: a closed window leaves it running.
 */
export function connectTerminal(
  screen: TerminalScreen,
  sessionId: string,
  services: ConnectionServices = { invoke, listen },
): () => void {
  const editor = createLineEditor();
  let connected = true;
  let unlisten: (() => void) | undefined;
  // Each line waits for the one before, so the shell reads them in the order they were typed.
  let sending: Promise<void> = Promise.resolve();

  function send(input: string): void {
    sending = sending.then(async () => {
      try {
        await services.invoke("send_terminal_input", { sessionId, input });
      } catch (error) {
        console.error("Failed to send input to terminal:", errorText(error));
      }
    });
  }

  // Output that comes in one turn of the page (the native side sends what piled up while the
  // page was busy in one evaluation) goes to the terminal as one write: the emulator's cost per
  // write would otherwise be paid for every read of 1 KiB. Of a long write, the lines that would
  // scroll out of the history unseen are left out, until the shell sends an escape sequence.
  let shown = "";
  let plain = true;
  function flushOutput(): void {
    if (!shown || !connected) return void (shown = "");
    const text = shown;
    shown = "";
    const kept = keptLineFeeds(screen.rows, screen.options.scrollback ?? DEFAULT_SCROLLBACK);
    screen.write(plain ? withoutUnseenLines(text, kept) : text);
  }
  function show(text: string): void {
    if (!shown) queueMicrotask(flushOutput);
    shown += text;
  }

  screen.write(REVERSE_WRAPAROUND_ON);
  const input = screen.onData((data) => {
    const { echo, sends } = editor.input(data);
    flushOutput();
    if (echo) screen.write(echo);
    sends.forEach(send);
  });

  services
    .listen(terminalOutputEvent(sessionId), (payload) => {
      if (!connected) return;
      if (plain && "data" in payload && setsTerminalModes(payload.data)) plain = false;
      show(renderOutput(editor, payload));
    })
    .then(
      (stop) => {
        if (connected) unlisten = stop;
        else stop();
      },
      (error) => console.error("Failed to listen to terminal output:", errorText(error)),
    );

  return () => {
    connected = false;
    input.dispose();
    unlisten?.();
  };
}

/** A web address found in the output opens with the system's handler, never in a page of ours. */
export async function openTerminalLink(
  url: string,
  services: Pick<ConnectionServices, "invoke"> = { invoke },
): Promise<void> {
  try {
    await services.invoke("plugin:opener|open_url", { url });
  } catch (error) {
    console.error("Failed to open link:", errorText(error));
  }
}
