// The page's one modal dialog for alerts, confirmations and prompts.
import { reactive } from "vue";

export type DialogType = "alert" | "confirm" | "prompt";
export type DialogKind = "error" | "warning" | "success" | "info";

export interface DialogState {
  isOpen: boolean;
  type: DialogType;
  title: string;
  message: string;
  kind: DialogKind;
  defaultValue?: string;
}

type Answer = (value: unknown) => void;

export interface Dialog {
  dialogState: DialogState;
  showAlert(message: string, title?: string, kind?: DialogKind): Promise<void>;
  showConfirm(message: string, title?: string, kind?: DialogKind): Promise<boolean>;
  showPrompt(
    message: string,
    defaultValue?: string,
    title?: string,
    kind?: DialogKind,
  ): Promise<string | null>;
  closeDialog(value: unknown): void;
}

/** What each kind of dialog answers when it is dismissed without a choice. */
const CANCEL_VALUE: Record<DialogType, unknown> = {
  alert: undefined,
  confirm: false,
  prompt: null,
};

export function createDialog(): Dialog {
  const dialogState = reactive<DialogState>({
    isOpen: false,
    type: "alert",
    title: "",
    message: "",
    kind: "info",
  });
  let pending: { answer: Answer; type: DialogType } | null = null;

  function open<T>(next: Omit<DialogState, "isOpen">): Promise<T> {
    // A dialog that replaces another answers the earlier caller as if it had been cancelled.
    const earlier = pending;
    pending = null;
    earlier?.answer(CANCEL_VALUE[earlier.type]);
    return new Promise<T>((resolve) => {
      pending = { answer: resolve as Answer, type: next.type };
      Object.assign(dialogState, { defaultValue: undefined, ...next, isOpen: true });
    });
  }

  function closeDialog(value: unknown): void {
    const current = pending;
    pending = null;
    dialogState.isOpen = false;
    current?.answer(value);
  }

  return {
    dialogState,
    showAlert: async (message, title = "Alert", kind = "error") => {
      await open<unknown>({ type: "alert", message, title, kind });
    },
    showConfirm: (message, title = "Confirm", kind = "warning") =>
      open<boolean>({ type: "confirm", message, title, kind }),
    showPrompt: (message, defaultValue = "", title = "Input", kind = "info") =>
      open<string | null>({ type: "prompt", message, title, kind, defaultValue }),
    closeDialog,
  };
}

let pageDialog: Dialog | undefined;

/** The one dialog of this page. */
export function useDialog(): Dialog {
  return (pageDialog ??= createDialog());
}
