// The main page's in-app terminal windows: which are open, where, their stacking and whether
// they are minimized. Only the geometry is stored; after a reload no window is open.
import { ref, type Ref } from "vue";
import {
  clampIntoView,
  defaultGeometry,
  readStoredGeometry,
  writeStoredGeometry,
  type Point,
  type Size,
} from "@/composables/terminal/terminalGeometry";
import { newId } from "./ids";

export interface TerminalSession {
  id: string;
  widgetId: string;
  widgetName: string;
  sessionId: string;
  position: Point;
  size: Size;
  isMinimized: boolean;
  zIndex: number;
}

/** The stacking number of the first window; every opening and raise takes the next one. */
export const FIRST_TERMINAL_Z = 1000;

export interface Terminals {
  terminals: Ref<TerminalSession[]>;
  openTerminal(widgetId: string, widgetName: string): string;
  closeTerminal(sessionId: string): void;
  updateTerminalPosition(sessionId: string, position: Point): void;
  updateTerminalSize(sessionId: string, size: Size): void;
  toggleMinimize(sessionId: string): void;
  bringToFront(sessionId: string): void;
  getTerminal(sessionId: string): TerminalSession | undefined;
}

export interface TerminalsOptions {
  storage?: Storage;
  /** The size of the page's view, read at each opening. */
  view?: () => Size;
}

export function createTerminals(options: TerminalsOptions = {}): Terminals {
  const storage = options.storage ?? localStorage;
  const view = options.view ?? (() => ({ width: window.innerWidth, height: window.innerHeight }));
  const terminals = ref<TerminalSession[]>([]);
  let nextZ = FIRST_TERMINAL_Z;

  const getTerminal = (sessionId: string) => terminals.value.find((t) => t.sessionId === sessionId);
  const save = () => writeStoredGeometry(terminals.value, storage);

  function closeTerminal(sessionId: string): void {
    terminals.value = terminals.value.filter((t) => t.sessionId !== sessionId);
  }

  function openTerminal(widgetId: string, widgetName: string): string {
    const earlier = terminals.value.find((t) => t.widgetId === widgetId);
    if (earlier) closeTerminal(earlier.sessionId);
    const sessionId = newId();
    const stored = readStoredGeometry(widgetId, storage);
    const { position, size } = stored
      ? clampIntoView(stored, view())
      : defaultGeometry(terminals.value.length);
    terminals.value.push({
      id: sessionId,
      widgetId,
      widgetName,
      sessionId,
      position,
      size,
      isMinimized: false,
      zIndex: nextZ++,
    });
    return sessionId;
  }

  return {
    terminals,
    openTerminal,
    closeTerminal,
    getTerminal,
    updateTerminalPosition(sessionId, position) {
      const t = getTerminal(sessionId);
      if (!t) return;
      t.position = { x: position.x, y: position.y };
      save();
    },
    updateTerminalSize(sessionId, size) {
      const t = getTerminal(sessionId);
      if (!t) return;
      t.size = { width: size.width, height: size.height };
      save();
    },
    toggleMinimize(sessionId) {
      const t = getTerminal(sessionId);
      if (t) t.isMinimized = !t.isMinimized;
    },
    bringToFront(sessionId) {
      const t = getTerminal(sessionId);
      if (t) t.zIndex = nextZ++;
    },
  };
}

let pageTerminals: Terminals | undefined;

/** The one set of terminal windows of this page. */
export function useTerminals(): Terminals {
  return (pageTerminals ??= createTerminals());
}
