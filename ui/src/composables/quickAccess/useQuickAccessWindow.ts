// The quick-access window's own life: hidden until its page has sized it, shown again at every
// reopen event, reloaded when it gains the focus and closed when it loses it (unless something
// holds it open), and in the anchor kind closed shortly after the pointer is over neither the
// anchor bar nor the window, whichever it was last over.
import { nextTick, onBeforeUnmount, type Ref } from "vue";
import { getCurrentWindow, invoke, listen } from "@/bridge";

export const POINTER_LEAVE_CLOSE_MS = 300;

export interface QuickAccessWindowOptions {
  fromAnchor: boolean;
  root: Ref<HTMLElement | null>;
  /** The height the page wants for what it shows now. */
  height(): number;
  /** Reads the records again. */
  reload(): Promise<void>;
  /** Set while focus changes must neither reload nor close the page. */
  holdsWindow(): boolean;
  /** The focus came back while the window was held. */
  focusReturnedWhileHeld(): void;
  /** Called by every close, before the window hides. */
  beforeClose(): void;
  /** The records have loaded: the first time at the start, then at each reopen event. */
  loaded(first: boolean): void;
}

export interface QuickAccessWindow {
  start(): Promise<void>;
  sizeWindow(): Promise<void>;
  close(): Promise<void>;
  pointerLeft(): void;
  pointerEntered(): void;
}

async function guarded(what: string, step: () => Promise<unknown>): Promise<void> {
  try {
    await step();
  } catch (error) {
    console.error(what, error);
  }
}

export function useQuickAccessWindow(o: QuickAccessWindowOptions): QuickAccessWindow {
  const win = getCurrentWindow();
  const unlisten: (() => void)[] = [];
  let leaveTimer: ReturnType<typeof setTimeout> | undefined;
  // The pointer as the anchor kind follows it. The window's own enter and leave tell `inside`;
  // the anchor page's tell `overBar`, heard as events and asked for at each showing, since a
  // window made by the bar's first request loads its page after the pointer may have left.
  const pointer = { shown: false, inside: false, overBar: false };

  function followPointer(): void {
    clearTimeout(leaveTimer);
    if (!o.fromAnchor || !pointer.shown || pointer.inside || pointer.overBar) return;
    leaveTimer = setTimeout(() => {
      // An open colour chooser takes the pointer with it; the choice must not be lost.
      if (!o.holdsWindow()) void close();
    }, POINTER_LEAVE_CLOSE_MS);
  }

  async function sizeWindow(): Promise<void> {
    await nextTick();
    if (!o.root.value) return;
    await guarded("Failed to resize window:", () =>
      invoke("resize_quick_access_window", { height: o.height(), fromAnchor: o.fromAnchor }),
    );
  }

  async function present(): Promise<void> {
    await guarded("Failed to show window:", async () => {
      await win.show();
      await win.setFocus();
    });
    if (!o.fromAnchor) return;
    pointer.shown = true;
    await guarded("Failed to ask where the pointer is:", async () => {
      pointer.overBar = await invoke("anchor_bar_hovered");
    });
    followPointer();
  }

  async function close(): Promise<void> {
    clearTimeout(leaveTimer);
    // A hidden window holds no pointer, whether or not it saw it go.
    pointer.shown = pointer.inside = false;
    o.beforeClose();
    await guarded("Failed to close window:", () => win.hide());
  }

  async function onFocusChanged(focused: boolean): Promise<void> {
    if (o.holdsWindow()) {
      if (focused) o.focusReturnedWhileHeld();
      return;
    }
    if (!focused) return close();
    await o.reload();
    await sizeWindow();
  }

  async function reopened(): Promise<void> {
    await o.reload();
    o.loaded(false);
    await sizeWindow();
    await present();
  }

  async function start(): Promise<void> {
    // Subscribed before the first showing: the program sends the reopen only to a listening page,
    // so a click right after the window first shows would otherwise bring it back unpresented.
    const reopen = o.fromAnchor ? "anchor-quick-access-reopen" : "tray-quick-access-reopen";
    await guarded("Failed to listen for reopen:", async () => {
      unlisten.push(await listen(reopen, () => void guarded("Failed to reopen:", reopened)));
      if (o.fromAnchor) {
        unlisten.push(
          await listen("anchor-bar-hover", (over) => {
            pointer.overBar = over;
            followPointer();
          }),
        );
      }
    });
    await guarded("Failed to hide window:", () => win.hide());
    await o.reload();
    o.loaded(true);
    await sizeWindow();
    await present();
    await guarded("Failed to listen for focus changes:", async () => {
      unlisten.push(await listen("window:focus-changed", (f) => void onFocusChanged(f)));
    });
  }

  onBeforeUnmount(() => {
    clearTimeout(leaveTimer);
    for (const stop of unlisten.splice(0)) stop();
  });

  return {
    start,
    sizeWindow,
    close,
    pointerLeft() {
      pointer.inside = false;
      followPointer();
    },
    pointerEntered() {
      pointer.inside = true;
      followPointer();
    },
  };
}
