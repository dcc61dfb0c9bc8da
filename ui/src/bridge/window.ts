import { invoke } from "./invoke";
import { BRIDGE_MISSING, nativeBridge } from "./native";

/** The window this page runs in. */
export interface CurrentWindow {
  label: string;
  show(): Promise<void>;
  hide(): Promise<void>;
  setFocus(): Promise<void>;
  isVisible(): Promise<boolean>;
}

export function getCurrentWindow(): CurrentWindow {
  const bridge = nativeBridge();
  if (!bridge) throw new Error(BRIDGE_MISSING);
  const label = bridge.windowLabel;
  return {
    label,
    show: async () => void (await invoke("plugin:window|show", { label })),
    hide: async () => void (await invoke("plugin:window|hide", { label })),
    setFocus: async () => void (await invoke("plugin:window|set_focus", { label })),
    isVisible: () => invoke("plugin:window|is_visible", { label }),
  };
}
