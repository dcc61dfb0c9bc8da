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

/** A drag event carrying data of the given types; the test DOM gives drag events no data. */
export function dragEvent(
  type: string,
  init: {
    types?: string[];
    clientX?: number;
    clientY?: number;
    data?: Record<string, string>;
  } = {},
): DragEvent {
  const event = new MouseEvent(type, {
    cancelable: true,
    bubbles: true,
    clientX: init.clientX ?? 0,
    clientY: init.clientY ?? 0,
  }) as DragEvent;
  const data: Record<string, string> = { ...init.data };
  const dataTransfer = {
    types: init.types ?? Object.keys(data),
    dropEffect: "none",
    effectAllowed: "all",
    setData: (format: string, value: string) => void (data[format] = value),
    getData: (format: string) => data[format] ?? "",
  };
  Object.defineProperty(event, "dataTransfer", { value: dataTransfer });
  return event;
}

/** An element whose box and scroll offsets are the given ones (the test DOM lays nothing out). */
export function boxedElement(
  box: { left: number; top: number; width: number; height: number },
  scroll = { left: 0, top: 0 },
  className = "dashboard-container",
): HTMLElement {
  const element = document.createElement("div");
  element.className = className;
  element.getBoundingClientRect = () =>
    ({
      ...box,
      x: box.left,
      y: box.top,
      right: box.left + box.width,
      bottom: box.top + box.height,
    }) as DOMRect;
  Object.defineProperty(element, "scrollLeft", { value: scroll.left, configurable: true });
  Object.defineProperty(element, "scrollTop", { value: scroll.top, configurable: true });
  return element;
}
