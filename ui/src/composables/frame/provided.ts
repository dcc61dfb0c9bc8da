// The functions the main window's frame provides to every component below it. A component may
// sit outside the frame (the quick-access pages have none), so inject them with a null default.
import type { InjectionKey } from "vue";
import type { HelpTooltips } from "./useHelpTooltips";
import type { NotificationInput } from "./useNotifications";

/** Shows a toast; does nothing while the toast list is not mounted yet. */
export type Notify = (notification: NotificationInput) => void;
/** Shows a one-time help tip next to the given target, or next to the entry's own selector. */
export type ShowHelpTooltip = HelpTooltips["showHelpTooltip"];
/** Hides the shown help tip without recording it as shown. */
export type CloseHelpTooltip = HelpTooltips["closeCurrentTooltip"];

export const NOTIFY_KEY: InjectionKey<Notify> = Symbol("notify");
export const SHOW_HELP_TOOLTIP_KEY: InjectionKey<ShowHelpTooltip> = Symbol("showHelpTooltip");
export const CLOSE_HELP_TOOLTIP_KEY: InjectionKey<CloseHelpTooltip> = Symbol("closeHelpTooltip");
