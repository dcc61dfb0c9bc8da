// Pointer and key events as the web view sends them; the test DOM leaves out some modifiers.

/** A wheel event; the modifier is set by hand because the test DOM's WheelEvent drops it. */
export function wheelEvent(deltaY: number, ctrlKey = false): WheelEvent {
  const event = new WheelEvent("wheel", { deltaY, cancelable: true, bubbles: true });
  Object.defineProperty(event, "ctrlKey", { value: ctrlKey });
  return event;
}

export function keyEvent(key: string, init: KeyboardEventInit = {}): KeyboardEvent {
  return new KeyboardEvent("keydown", { key, cancelable: true, bubbles: true, ...init });
}
