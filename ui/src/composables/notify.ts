// The frame's notice service as composables reach it; pages without a frame have none.
import { getCurrentInstance, inject } from "vue";
import type { NotificationInput } from "./useNotifications";

export type Notify = (notice: NotificationInput) => void;

/** The "notify" the frame provides, or nothing outside a component or without a frame. */
export function injectNotify(): Notify | undefined {
  return getCurrentInstance() ? inject<Notify | undefined>("notify", undefined) : undefined;
}
