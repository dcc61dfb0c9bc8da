// The object the native side injects into our own pages before any script runs.
export interface NativeBridge {
  invoke(cmd: string, args?: object): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): Promise<() => void>;
  emit(event: string, payload?: unknown): Promise<void>;
  windowLabel: string;
}

declare global {
  interface Window {
    __TESSALINE__?: NativeBridge;
  }
}

export const BRIDGE_MISSING = "Tessaline bridge not available";

/** The injected bridge, or nothing when the page runs outside the program. */
export function nativeBridge(): NativeBridge | undefined {
  return typeof window === "undefined" ? undefined : window.__TESSALINE__;
}
