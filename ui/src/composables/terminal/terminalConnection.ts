// Joins an in-app terminal to its streamed session: the shell's output is written in, coloured
// by stream, and the lines the user finishes go to the shell's standard input, one after another.
import { errorText, invoke, listen, terminalOutputEvent } from "@/bridge";
import type { TerminalOutput } from "@/types/results";
import { createLineEditor, REVERSE_WRAPAROUND_ON, type LineEditor } from "./lineEditor";
import { createPendingOutput } from "./pendingOutput";
import { isPlainOutput, keptLineFeeds, setsTerminalModes } from "./unseenLines";

const RED = "\x1b[31m";
const GREEN = "\x1b[32m";
const RESET = "\x1b[0m";

/** What the connection needs of the terminal emulator. */
export interface TerminalScreen {
  /** Queues the data; `parsed` is called once the emulator has taken it in. */
  write(data: string, parsed?: () => void): void;
  onData(handler: (data: string) => void): { dispose(): void };
  readonly rows: number;
  readonly options: { readonly scrollback?: number };
}

/** The emulator's history when its options name none. */
const DEFAULT_SCROLLBACK = 1000;

/**
 * The least time between two writes of output. Each write under a flood costs the emulator a
 * screen and a history of lines to parse and a redraw; twenty a second still look live.
 */
export const OUTPUT_WRITE_INTERVAL_MS = 50;

/**
 * Output goes to the emulator in pieces of about this many characters, cut after a line feed:
 * between pieces it yields to the page once it has parsed for a while, so a large write (the
 * first screens of a flood fill a fresh history) never holds up a frame for long.
 */
export const WRITE_PIECE_CHARS = 2048;

/** The text in pieces of at least `size` characters that end after a line feed, and the rest. */
export function writePieces(text: string, size: number): string[] {
  const pieces: string[] = [];
  let start = 0;
  while (text.length - start > size) {
    const feed = text.indexOf("\n", start + size - 1);
    if (feed < 0) break;
    pieces.push(text.slice(start, feed + 1));
    start = feed + 1;
  }
  if (start < text.length || pieces.length === 0) pieces.push(text.slice(start));
  return pieces;
}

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

  // Output is only queued as it comes, and taken in once per frame of the page: a flood of
  // output then costs the emulator one write per frame, of only the lines it can show (until the
  // shell sends an escape sequence), and the page keeps drawing. A write the emulator has not
  // parsed yet holds up the next frame's.
  const pending = createPendingOutput(() =>
    keptLineFeeds(screen.rows, screen.options.scrollback ?? DEFAULT_SCROLLBACK),
  );
  let plain = true;
  let frameAsked = false;
  let parsing = 0;
  let lastWrite = 0;
  function writeOutput(): void {
    if (pending.empty || !connected) return;
    parsing++;
    const pieces = writePieces(pending.take(), WRITE_PIECE_CHARS);
    pieces.forEach((piece, i) =>
      screen.write(
        piece,
        i < pieces.length - 1
          ? undefined
          : () => {
              parsing--;
              askFrame();
            },
      ),
    );
  }
  function askFrame(): void {
    if (frameAsked || pending.empty || !connected) return;
    frameAsked = true;
    requestAnimationFrame(() => {
      frameAsked = false;
      if (parsing > 0) return;
      if (performance.now() - lastWrite < OUTPUT_WRITE_INTERVAL_MS) return askFrame();
      lastWrite = performance.now();
      writeOutput();
    });
  }

  screen.write(REVERSE_WRAPAROUND_ON);
  const input = screen.onData((data) => {
    const { echo, sends } = editor.input(data);
    // The output that came before the key goes before its echo.
    writeOutput();
    if (echo) screen.write(echo);
    sends.forEach(send);
  });

  services
    .listen(terminalOutputEvent(sessionId), (payload) => {
      if (!connected) return;
      const text = renderOutput(editor, payload);
      // Plain text holds no character that sets a mode: a flood's output is searched once.
      const plainText = isPlainOutput(text);
      if (plain && !plainText && "data" in payload && setsTerminalModes(payload.data))
        plain = false;
      pending.add(text, plain, plainText);
      askFrame();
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
