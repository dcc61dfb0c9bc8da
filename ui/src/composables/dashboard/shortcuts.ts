// The canvas's keyboard shortcuts. At most one applies to a key press.

export type ShortcutAction =
  | "undo"
  | "redo"
  | "copy"
  | "paste"
  | "addWidget"
  | "edit"
  | "zoomIn"
  | "zoomOut"
  | "zoomReset"
  | "delete";

export interface ShortcutState {
  /** An editor or a panel is open: the canvas leaves the keys alone. */
  blocked: boolean;
  configMode: boolean;
  hasSelection: boolean;
}

function typingTarget(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  return ["INPUT", "TEXTAREA", "SELECT"].includes(target.tagName) || target.isContentEditable;
}

/** Ctrl shortcuts compare the key exactly, so Shift or Caps Lock ("Z") does not fire them. */
const CTRL_KEYS: Record<string, ShortcutAction> = { z: "undo", y: "redo", c: "copy", v: "paste" };

/** The others ignore modifiers and leave the key's default action alone. */
const PLAIN_KEYS: Record<string, ShortcutAction> = {
  n: "addWidget",
  N: "addWidget",
  e: "edit",
  E: "edit",
  "+": "zoomIn",
  "=": "zoomIn",
  "-": "zoomOut",
  _: "zoomOut",
  "0": "zoomReset",
  Delete: "delete",
};

/**
 * The action of a key press, or null. A Ctrl shortcut cancels the key's default even when it
 * then has nothing to act on (Ctrl+C with nothing selected).
 */
export function shortcutFor(event: KeyboardEvent, state: ShortcutState): ShortcutAction | null {
  if (state.blocked || typingTarget(event.target)) return null;
  const ctrlAction = event.ctrlKey ? CTRL_KEYS[event.key] : undefined;
  if (ctrlAction) {
    if (!state.configMode) return null;
    event.preventDefault();
    return ctrlAction;
  }
  const action = PLAIN_KEYS[event.key];
  if (!action) return null;
  if (action === "edit" && !state.hasSelection) return null;
  if (action === "delete" && !(state.configMode && state.hasSelection)) return null;
  return action;
}
