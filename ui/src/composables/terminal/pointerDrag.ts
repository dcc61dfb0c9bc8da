// A press followed by pointer moves anywhere in the page, until a button is released.

/** Calls `move` with the distance from the press at each move; answers the function that ends it. */
export function trackDrag(press: MouseEvent, move: (dx: number, dy: number) => void): () => void {
  const x = press.clientX;
  const y = press.clientY;
  const onMove = (event: MouseEvent) => move(event.clientX - x, event.clientY - y);
  const stop = () => {
    window.removeEventListener("mousemove", onMove);
    window.removeEventListener("mouseup", stop);
  };
  window.addEventListener("mousemove", onMove);
  window.addEventListener("mouseup", stop);
  return stop;
}
