// A terminal emulator as the in-app terminal windows use it, opened in an element and fitted to it.
// The emulator's code is two thirds of the main page's script, so it is loaded at the first
// opening, not with the page; meanwhile the terminal keeps what it is given, in order.
import type { FitAddon } from "@xterm/addon-fit";
import type { IDisposable, Terminal } from "@xterm/xterm";
import { openTerminalLink, type TerminalScreen } from "./terminalConnection";
import { TERMINAL_OPTIONS } from "./terminalOptions";

/** The emulator's size before it is fitted, as it has it. */
const FIRST_ROWS = 24;

export interface OpenedTerminal {
  /** What the session's connection and the warm-up write to, from the start. */
  screen: TerminalScreen & { dispose(): void };
  /** Fits the emulator to its element, once it is there. */
  fit(): void;
}

const loadEmulator = () =>
  Promise.all([
    import("@xterm/xterm"),
    import("@xterm/addon-fit"),
    import("@xterm/addon-web-links"),
  ]);

export function openTerminalIn(host: HTMLElement): OpenedTerminal {
  let terminal: Terminal | undefined;
  let fitAddon: FitAddon | undefined;
  let disposed = false;
  const writes: [string, (() => void) | undefined][] = [];
  const inputs = new Set<(data: string) => void>();
  const listening: IDisposable[] = [];

  void loadEmulator().then(
    ([xterm, fit, links]) => {
      if (disposed) return;
      terminal = new xterm.Terminal(TERMINAL_OPTIONS);
      fitAddon = new fit.FitAddon();
      terminal.loadAddon(fitAddon);
      terminal.loadAddon(new links.WebLinksAddon((_event, uri) => void openTerminalLink(uri)));
      terminal.open(host);
      fitAddon.fit();
      for (const handler of inputs) listening.push(terminal.onData(handler));
      for (const [data, parsed] of writes.splice(0)) terminal.write(data, parsed);
    },
    (error) => console.error("The terminal emulator did not load:", error),
  );

  const screen: OpenedTerminal["screen"] = {
    write(data, parsed) {
      if (terminal) terminal.write(data, parsed);
      else writes.push([data, parsed]);
    },
    onData(handler) {
      if (terminal) return terminal.onData(handler);
      inputs.add(handler);
      return { dispose: () => void inputs.delete(handler) };
    },
    get rows() {
      return terminal?.rows ?? FIRST_ROWS;
    },
    options: {
      get scrollback() {
        return terminal?.options.scrollback ?? TERMINAL_OPTIONS.scrollback;
      },
    },
    dispose() {
      disposed = true;
      listening.splice(0).forEach((subscription) => subscription.dispose());
      terminal?.dispose();
    },
  };
  return { screen, fit: () => fitAddon?.fit() };
}
