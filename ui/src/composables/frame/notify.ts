// The frame's notice service as composables reach it; pages without a frame have none.
import { getCurrentInstance, inject } from "vue";
import { NOTIFY_KEY, type Notify } from "./provided";

export type { Notify };

/** The frame's "notify", or nothing outside a component or without a frame. */
export function injectNotify(): Notify | undefined {
  return getCurrentInstance() ? (inject(NOTIFY_KEY, null) ?? undefined) : undefined;
}
