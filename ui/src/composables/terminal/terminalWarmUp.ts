// The emulator's code is compiled at its first use: a first window flooded with output spent
// several frames' time parsing and drawing its first screens. Once the page is idle after its
// first paint, a terminal nobody sees takes a few screens of the same kinds of output, draws them
// and goes, so that the first real window finds that code ready. It holds about 30 MiB of the
// page's memory for a while after, so a page none of whose widgets can open a terminal skips it
// until one can.
import { onScopeDispose, watch } from "vue";
import type { Workspace } from "@/types/records";
import { REVERSE_WRAPAROUND_ON } from "./lineEditor";

/** What the warm-up needs of a terminal. */
export interface WarmTerminal {
  write(data: string, parsed: () => void): void;
  dispose(): void;
}

/** How long after the page's first frame the warm-up starts, so the page's own start goes first. */
export const WARM_UP_DELAY_MS = 500;
/** Writes, each drawn in a frame of its own, and the lines of each. */
const WARM_UP_WRITES = 4;
const WARM_UP_LINES = 2000;

// Lines as a flood of plain output brings them, then a line in each colour a session shows.
function sample(write: number): string {
  let text = write === 0 ? REVERSE_WRAPAROUND_ON : "";
  for (let n = 1; n <= WARM_UP_LINES; n++) text += `${write * WARM_UP_LINES + n}\r\n`;
  return text + "\x1b[31mstderr\x1b[0m\r\n\x1b[32m[Process exited with code 0]\x1b[0m\r\n";
}

const nextFrame = () => new Promise<void>((resolve) => requestAnimationFrame(() => resolve()));

/** Runs one warm-up in a hidden element of the page's size of a window; removes it after. */
export async function warmUpTerminal(open: (host: HTMLElement) => WarmTerminal): Promise<void> {
  const host = document.createElement("div");
  host.setAttribute("aria-hidden", "true");
  // In view, where the emulator draws, but unseen and out of the pointer's way.
  host.style.cssText =
    "position:fixed;left:0;top:0;width:800px;height:600px;opacity:0;pointer-events:none;z-index:-1";
  document.body.append(host);
  const terminal = open(host);
  try {
    for (let write = 0; write < WARM_UP_WRITES; write++) {
      await new Promise<void>((resolve) => terminal.write(sample(write), resolve));
      await nextFrame();
    }
  } finally {
    terminal.dispose();
    host.remove();
  }
}

/**
 * Starts the warm-up once the page has drawn its first frame and a while has passed; answers the
 * function that calls it off if it has not started yet.
 */
export function scheduleTerminalWarmUp(open: (host: HTMLElement) => WarmTerminal): () => void {
  let timer: ReturnType<typeof setTimeout> | undefined;
  let cancelled = false;
  const frame = requestAnimationFrame(() => {
    timer = setTimeout(() => {
      if (!cancelled) void warmUpTerminal(open).catch(() => undefined);
    }, WARM_UP_DELAY_MS);
  });
  return () => {
    cancelled = true;
    cancelAnimationFrame(frame);
    clearTimeout(timer);
  };
}

/** Whether a widget of these workspaces can open an in-app terminal: a command widget. */
export function opensTerminals(workspaces: readonly Pick<Workspace, "widgets">[]): boolean {
  return workspaces.some((w) => w.widgets.some((widget) => widget.action?.type === "command"));
}

/** Schedules the warm-up once `ready` first holds; the calling scope's end calls it off. */
export function useTerminalWarmUp(
  ready: () => boolean,
  open: (host: HTMLElement) => WarmTerminal,
): void {
  let cancel: (() => void) | undefined;
  const start = () => (cancel = scheduleTerminalWarmUp(open));
  if (ready()) start();
  else {
    const stop = watch(ready, (yes) => {
      if (!yes) return;
      stop();
      start();
    });
  }
  onScopeDispose(() => cancel?.());
}
