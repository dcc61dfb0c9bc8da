// A terminal emulator as the in-app terminal windows use it, opened in an element and fitted to it.
import { FitAddon } from "@xterm/addon-fit";
import { WebLinksAddon } from "@xterm/addon-web-links";
import { Terminal } from "@xterm/xterm";
import { openTerminalLink } from "./terminalConnection";
import { TERMINAL_OPTIONS } from "./terminalOptions";

export interface OpenedTerminal {
  terminal: Terminal;
  fitAddon: FitAddon;
}

export function openTerminalIn(host: HTMLElement): OpenedTerminal {
  const terminal = new Terminal(TERMINAL_OPTIONS);
  const fitAddon = new FitAddon();
  terminal.loadAddon(fitAddon);
  terminal.loadAddon(new WebLinksAddon((_event, uri) => void openTerminalLink(uri)));
  terminal.open(host);
  fitAddon.fit();
  return { terminal, fitAddon };
}
